// drelix-render's output as a person meets it: file names from the input's
// numbers, patterns, --force, interruptions and failures part-way through,
// and memory that does not grow with the clip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "HostApp/PngIo.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace drelix::host;
using hostapp_test::ProgramResult;
using hostapp_test::ProgramSetup;
using hostapp_test::TempFolder;

namespace {

using Tree = hostapp_test::FileTree;
using hostapp_test::filesBelow;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A flat frame compresses to a few hundred bytes; a noisy one does not.
RgbaImage flatFrame(int w, int h, std::uint8_t shade) {
  RgbaImage image(w, h);
  for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = i % 4 == 3 ? 255 : shade;
  return image;
}

class RenderOutput : public testing::Test {
 protected:
  void writeInput(const std::string& folder, int first, int count, int w = 16, int h = 12) {
    fs::create_directories(work_ / folder);
    for (int i = 0; i < count; ++i) {
      writePng(work_ / folder / hostapp_test::frameFileName(first + i),
               hostapp_test::makePatternFrame(w, h, i, 4), false);
    }
  }
  ProgramResult run(const std::vector<std::string>& args, const ProgramSetup& setup = {}) {
    return hostapp_test::runProgram(HOSTAPP_DRELIX_RENDER, args, work_.path(), setup);
  }
  // Every file in the folder is a whole frame, and no temporary is left.
  void expectWholeFrames(const fs::path& folder, const std::vector<std::string>& expected) {
    EXPECT_EQ(namesIn(folder), expected);
    for (const std::string& name : namesIn(folder)) EXPECT_NO_THROW(readPng(folder / name)) << name;
  }
  TempFolder work_;
};

TEST_F(RenderOutput, FramesKeepTheInputsNumbers) {
  writeInput("in", 101, 4);
  ProgramResult r = run({"-i", "in/%04d.png", "-o", "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectWholeFrames(work_ / "out", {"0101.png", "0102.png", "0103.png", "0104.png"});
  EXPECT_NE(r.err.find("frames 101 to 104"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("frame 104: 4 of 4 done"), std::string::npos) << r.err;

  r = run({"-i", "in", "-o", "sparse", "--frames", "104,102", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectWholeFrames(work_ / "sparse", {"0102.png", "0104.png"});
  // The same frame rendered alone differs only by its trail: frame 102
  // rendered first starts a fresh trail, unlike 0102.png of the full render.
  EXPECT_EQ(readPng(work_ / "sparse" / "0104.png").width, 16);

  r = run({"-i", "in", "-o", "none", "--frames", "100"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("before the first frame (101)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "none"));
}

TEST_F(RenderOutput, FramesAreReadOnlyWhenNeeded) {
  writeInput("in", 0, 4);
  hostapp_test::writeFileBytes(work_ / "in" / "0003.png", {'x'});  // never needed below
  const ProgramResult r = run({"-i", "in", "-o", "out", "-q", "--frames", "1,0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectWholeFrames(work_ / "out", {"0000.png", "0001.png"});
}

TEST_F(RenderOutput, PatternOutputCreatesItsFolder) {
  writeInput("in", 7, 3);
  const ProgramResult r = run({"-i", "in/%04d.png", "-o", "deep/trail/shot_%05d.png", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectWholeFrames(work_ / "deep" / "trail",
                    {"shot_00007.png", "shot_00008.png", "shot_00009.png"});
  EXPECT_NE(r.out.find("into deep/trail/"), std::string::npos) << r.out;
}

TEST_F(RenderOutput, ForceOverwritesOnlyTheFramesItWrites) {
  writeInput("in", 101, 4);
  const auto put = [&](const std::string& name, const std::string& text) {
    fs::create_directories((work_ / "out" / name).parent_path());
    hostapp_test::writeFileBytes(work_ / "out" / name,
                                 std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  put("notes.txt", "mine");
  put("edit/timeline.txt", "cuts");
  put("0102.png", "old frame");
  put("0109.png", "another render");
  const Tree before = filesBelow(work_ / "out");

  // Refused before anything is written: the folder is exactly as it was.
  ProgramResult r = run({"-i", "in", "-o", "out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("0102.png' already exists; use --force"), std::string::npos) << r.err;
  EXPECT_EQ(filesBelow(work_ / "out"), before);

  r = run({"-i", "in", "-o", "out", "--force", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Tree after = filesBelow(work_ / "out");
  for (const char* rendered : {"0101.png", "0102.png", "0103.png", "0104.png"}) {
    EXPECT_NO_THROW(readPng(work_ / "out" / rendered));
    after.erase(rendered);
  }
  Tree untouched = before;
  untouched.erase("0102.png");
  EXPECT_EQ(after, untouched);
}

struct Interruption {
  int signal;
  int exitCode;
  const char* name;
};

class Interrupted : public RenderOutput, public testing::WithParamInterface<Interruption> {};

TEST_P(Interrupted, LeavesOnlyWholeFramesAndSaysHowMany) {
  writeInput("in", 0, 6);
  // The plug-in waits before frame 2 until its standard input closes, so the
  // signal arrives while that frame is being rendered.
  ProgramSetup setup;
  setup.stdinPipe = true;
  hostapp_test::RunningProgram render(
      HOSTAPP_DRELIX_RENDER, {"-i", "in", "-o", "out", "-q", "--plugin", HOSTAPP_FAKE_WAITS},
      work_.path(), setup);
  ASSERT_TRUE(hostapp_test::waitForFile(work_ / "fake-plugin-waiting", 120));
  ASSERT_EQ(kill(render.pid(), GetParam().signal), 0);
  render.closeStdin();
  const ProgramResult r = render.wait();
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  EXPECT_NE(r.err.find(std::string("stopped by ") + GetParam().name +
                       ": 3 frames of 6 written, each whole, to out/"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  expectWholeFrames(work_ / "out", {"0000.png", "0001.png", "0002.png"});
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         testing::Values(Interruption{SIGINT, 130, "SIGINT"},
                                         Interruption{SIGTERM, 143, "SIGTERM"},
                                         Interruption{SIGHUP, 129, "SIGHUP"}),
                         [](const testing::TestParamInfo<Interruption>& info) {
                           return std::string(info.param.name);
                         });

struct Failure {
  const char* what;
  std::function<void(const fs::path&)> prepare;  // after in/0000..0003 are written
  std::vector<std::string> args;                 // besides -i in -o out -q
  long fileSizeLimit;
  std::vector<const char*> expected;  // parts of the message
  std::vector<std::string> written;   // frames left in out/
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.what; }

class FailedPartWay : public RenderOutput, public testing::WithParamInterface<Failure> {};

TEST_P(FailedPartWay, KeepsFinishedFramesAndNamesTheCause) {
  writeInput("in", 0, 4);
  GetParam().prepare(work_.path());
  std::vector<std::string> args{"-i", "in", "-o", "out", "-q"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ProgramSetup setup;
  setup.fileSizeLimit = GetParam().fileSizeLimit;
  const ProgramResult r = run(args, setup);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  for (const char* part : GetParam().expected) {
    EXPECT_NE(r.err.find(part), std::string::npos) << part << " in:\n" << r.err;
  }
  EXPECT_NE(r.err.find(std::to_string(GetParam().written.size()) + " frames of "),
            std::string::npos)
      << r.err;
  expectWholeFrames(work_ / "out", GetParam().written);
}

const std::vector<std::string> kFirstTwo{"0000.png", "0001.png"};

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedPartWay,
    testing::Values(Failure{"damagedInputFrame",
                            [](const fs::path& w) {
                              auto bytes = hostapp_test::readFileBytes(w / "in" / "0002.png");
                              bytes.resize(bytes.size() / 2);
                              hostapp_test::writeFileBytes(w / "in" / "0002.png", bytes);
                            },
                            {},
                            -1,
                            {"cannot read PNG 'in/0002.png'"},
                            kFirstTwo},
                    Failure{"inputFrameOfAnotherSize",
                            [](const fs::path& w) {
                              writePng(w / "in" / "0002.png",
                                       hostapp_test::makePatternFrame(12, 16, 0, 0), false);
                            },
                            {},
                            -1,
                            {"'in/0002.png' is 12 x 16", "must have one size"},
                            kFirstTwo},
                    Failure{"damagedSourceFrameCheckedOut",
                            [](const fs::path& w) {
                              fs::create_directories(w / "src");
                              for (int i = 0; i < 4; ++i) {
                                writePng(w / "src" / ("s" + std::to_string(i) + ".png"),
                                         hostapp_test::makePatternFrame(16, 12, i, 9), false);
                              }
                              hostapp_test::writeFileBytes(w / "src" / "s2.png", {'x'});
                            },
                            {"-s", "src"},
                            -1,
                            {"'src/s2.png' is not a PNG file"},
                            kFirstTwo},
                    Failure{"pluginOutOfMemory",
                            [](const fs::path&) {},
                            {"--plugin", HOSTAPP_FAKE_OUT_OF_MEMORY},
                            -1,
                            {"the plug-in ran out of memory rendering frame 2"},
                            kFirstTwo},
                    // A file-size limit, with SIGXFSZ left at its default as a shell leaves it.
                    Failure{"writeRefusedBySystem",
                            [](const fs::path& w) {
                              // Two frames small enough for the file size limit, then one that is
                              // not.
                              fs::remove(w / "in" / "0003.png");
                              for (int i = 0; i < 2; ++i) {
                                writePng(w / "in" / hostapp_test::frameFileName(i),
                                         flatFrame(64, 64, static_cast<std::uint8_t>(40 * i)),
                                         false);
                              }
                              writePng(w / "in" / "0002.png",
                                       hostapp_test::makePatternFrame(64, 64, 2, 3), false);
                            },
                            {"--plugin", HOSTAPP_FAKE_OK},
                            4096,
                            {"cannot write 'out/0002.png': File too large"},
                            kFirstTwo}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.what); });

// A named pipe where a frame should be would block the read of that frame
// for good, past any signal: it is refused by name before anything is read.
TEST_F(RenderOutput, NamedPipeAmongTheFramesIsRefusedByName) {
  writeInput("in", 0, 4);
  fs::remove(work_ / "in" / "0002.png");
  ASSERT_EQ(mkfifo((work_ / "in" / "0002.png").c_str(), 0644), 0);
  hostapp_test::RunningProgram render(HOSTAPP_DRELIX_RENDER, {"-i", "in/%04d.png", "-o", "out"},
                                      work_.path());
  render.closeStdin();
  const ProgramResult r = render.wait(20);
  EXPECT_FALSE(r.timedOut) << "the render waited on the pipe";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("'in/0002.png' is a named pipe, not a regular file"), std::string::npos)
      << r.err;
  EXPECT_TRUE(!fs::exists(work_ / "out") || namesIn(work_ / "out").empty());
}

// The real engine refusing a trail that does not fit in what the process may
// have: an error that names memory, no frame written, not a blank frame
// reported as rendered.
TEST_F(RenderOutput, EngineRefusalForMemoryStopsTheRender) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  ProgramSetup setup;
  // About 1.2 GB of trail frames (101 of 2000 x 2000) against 1 GB of address space.
  setup.addressSpaceLimit = 1l << 30;
  const ProgramResult r = run({"--demo-size", "2000x2000", "--demo-frames", "2", "--intensity",
                               "1", "--threads", "1", "-o", "out"},
                              setup);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("the plug-in ran out of memory rendering frame 0"), std::string::npos)
      << r.err;
  EXPECT_TRUE(!fs::exists(work_ / "out") || namesIn(work_ / "out").empty());
#endif
}

// Worker threads the system will not start: a refusal that says so, and no
// output folder made for nothing.
TEST_F(RenderOutput, ThreadsTheSystemRefusesStopTheRenderBeforeAnyFolderIsMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  ProgramSetup setup;
  // 256 thread stacks of 8 MB do not fit in 1 GB of address space.
  setup.addressSpaceLimit = 1l << 30;
  const ProgramResult r = run({"--demo-size", "16x12", "--demo-frames", "2", "--threads", "256",
                               "-q", "-o", "new/out"},
                              setup);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("cannot start 256 worker threads"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "new"));
#endif
}

// Frames are read as they are rendered: the peak resident memory of a long
// clip is that of a short one.
TEST_F(RenderOutput, MemoryDoesNotGrowWithTheClip) {
  constexpr int kSide = 256;
  constexpr int kLong = 400;
  fs::create_directories(work_ / "in");
  for (int i = 0; i < kLong; ++i) {
    writePng(work_ / "in" / hostapp_test::frameFileName(i),
             flatFrame(kSide, kSide, static_cast<std::uint8_t>(i)), false);
  }
  ProgramSetup setup;
  // The sanitizer build holds freed memory back for a while; keep that small
  // so that resident memory shows what the program keeps.
  const char* asan = std::getenv("ASAN_OPTIONS");
  setup.environment = {
      {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=4"}};
  auto peakKb = [&](int frames) {
    const ProgramResult r = run({"-i", "in", "-o", "out" + std::to_string(frames), "-q",
                                 "--threads", "2", "--frames", "0-" + std::to_string(frames - 1)},
                                setup);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.maxResidentKb;
  };
  const long shortClip = peakKb(40);
  const long longClip = peakKb(kLong);
  // Holding every decoded frame would add (400 - 40) x 259 KB, about 93 MB.
  EXPECT_LT(longClip - shortClip, 24 * 1024) << shortClip << " KB vs " << longClip << " KB";
}

}  // namespace
