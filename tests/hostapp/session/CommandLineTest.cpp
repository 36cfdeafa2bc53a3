// drelix-render as a person runs it: successes, refusals and what each
// leaves in the working folder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "HostApp/PngIo.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace drelix::host;
using hostapp_test::ProgramResult;
using hostapp_test::TempFolder;

namespace {

// Each test gets a fresh temporary folder holding in/ with four 16 x 12 pattern frames, numbered 0
// to 3, and run starts drelix-render with that folder as its working directory, so relative paths
// like "in" resolve there.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_ / "in");
    for (int i = 0; i < 4; ++i) {
      writePng(work_ / "in" / hostapp_test::frameFileName(i),
               hostapp_test::makePatternFrame(16, 12, i, 4), false);
    }
  }
  ProgramResult run(const std::vector<std::string>& args) {
    return hostapp_test::runProgram(HOSTAPP_DRELIX_RENDER, args, work_.path());
  }
  // Only the top-level names are listed, which is enough to show whether a run created or removed
  // a folder or file beside in/.
  std::set<std::string> workEntries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(work_.path()))
      names.insert(e.path().filename().string());
    return names;
  }
  TempFolder work_;
};

TEST_F(CommandLine, HelpDocumentsEveryOptionWithinTheWidth) {
  hostapp_test::ProgramSetup narrow;
  // COLUMNS set to 72 asks for help narrow enough that every line checked below must fit in 72
  // characters.
  narrow.environment = {{"COLUMNS", "72"}};
  const ProgramResult r =
      hostapp_test::runProgram(HOSTAPP_DRELIX_RENDER, {"--help"}, work_.path(), narrow);
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option :
       {"--input",     "--source",  "--intensity",       "--zoom",         "--center",
        "--frames",    "--output",  "--force",           "--plugin",       "--fps",
        "--time-step", "--app-id",  "--output-size",     "--demo-size",    "--demo-frames",
        "--quiet",     "--threads", "--png-compression", "drelix-partial", "130"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  // Splits the help text at each newline; for the last line find returns npos, which min clamps to
  // the text size, and end + 1 then passes the size and ends the loop.
  std::size_t start = 0;
  while (start < r.out.size()) {
    const std::size_t end = std::min(r.out.find('\n', start), r.out.size());
    EXPECT_LE(end - start, 72u) << r.out.substr(start, end - start);
    start = end + 1;
  }
  // The host's own options come after everything a user of the effect needs.
  const std::size_t hostGroup = r.out.find("Host (");
  ASSERT_NE(hostGroup, std::string::npos);
  for (const char* option : {"--input", "--intensity", "--frames", "--threads"})
    EXPECT_LT(r.out.find(option), hostGroup) << option;
  for (const char* option : {"--app-id", "--time-step", "--plugin"})
    EXPECT_GT(r.out.find(option), hostGroup) << option;
}

TEST_F(CommandLine, DemoClipByDefaultIntoDrelixOutput) {
  // No input is given, so a demo clip of 5 frames at 40 x 24 is rendered.
  const ProgramResult r = run({"--demo-size", "40x24", "--demo-frames", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Rendered 5 frames of 40 x 24"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("drelix-output"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("\"Drelix intensity\""), std::string::npos)
      << r.err;  // the declared parameters
  EXPECT_NE(r.err.find("frame 4: 5 of 5 done"), std::string::npos) << r.err;
  // Zoom 0.3 about 20,12 is reported for the 40 x 24 demo, whose centre is 20,12.
  EXPECT_NE(r.err.find("zoom 0.3 about its centre 20,12"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("registered as \"TamsorDrelixLite\""), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("pixel formats"), std::string::npos) << r.err;  // offered to PPro only
  for (int i = 0; i < 5; ++i) {
    const RgbaImage frame = readPng(work_ / "drelix-output" / hostapp_test::frameFileName(i));
    EXPECT_EQ(frame.width, 40);
  }
  // A successful demo render leaves only its output folder beside the input.
  EXPECT_EQ(workEntries(), (std::set<std::string>{"drelix-output", "in"}));
}

TEST_F(CommandLine, PremiereHostAndOtherOutputSizeTakeTheCopyPath) {
  // The PPro application id makes the host announce pixel formats, and a 32 x 24 output from 16 x
  // 12 frames takes the copy path.
  const ProgramResult r =
      run({"-i", "in", "-o", "big", "--app-id", "PPro", "--output-size", "32x24"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("pixel formats declared: VUya BGra vuya bgra"), std::string::npos) << r.err;
  // The effect copies its input when the output has another size: a 2x enlargement here.
  const RgbaImage in = readPng(work_ / "in" / "0002.png");
  const RgbaImage out = readPng(work_ / "big" / "0002.png");
  ASSERT_EQ(out.width, 32);
  // Each output pixel x,y must equal input pixel x/2, y/2; for example, output 31,23 comes from
  // input 15,11.
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(std::memcmp(out.pixel(x, y), in.pixel(x / 2, y / 2), 4), 0) << x << "," << y;
    }
  }
}

// One refusal: args for the command line, the exit code expected (2 or 1 in these cases), a
// substring stderr must contain, and an optional step that prepares the work folder first.
struct Refusal {
  const char* what;
  std::vector<std::string> args;
  int exitCode;
  const char* expected;
  std::function<void(const fs::path&)> prepare;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

// Reuses the CommandLine fixture, so every refusal also sees the four input frames.
class CommandLineRefusals : public CommandLine, public testing::WithParamInterface<Refusal> {};

TEST_P(CommandLineRefusals, ExplainAndLeaveNothingBehind) {
  if (GetParam().prepare) GetParam().prepare(work_.path());
  // The snapshot is taken after prepare, so files made by prepare count as already present and any
  // difference afterwards comes from the program.
  const std::set<std::string> before = workEntries();
  const ProgramResult r = run(GetParam().args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  EXPECT_NE(r.err.find(GetParam().expected), std::string::npos) << r.err;
  // A refusal must write nothing to standard output.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(workEntries(), before);
}

// Creates the parent folder first, so a case can place a PNG of any size in a folder that does not
// exist yet.
void writeSized(const fs::path& file, int w, int h) {
  fs::create_directories(file.parent_path());
  writePng(file, hostapp_test::makePatternFrame(w, h, 0, 0), false);
}

// With frames 0 to 3 present, "--frames 2,4" reaches past frame 3, and "0-2,1" names frame 1
// twice; firstFrameUnreadable overwrites 0000.png with one byte, and sourceOfAnotherSize pairs the
// 16 x 12 input with an 8 x 8 source.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRefusals,
    testing::Values(
        Refusal{"unknownOption", {"--bogus"}, 2, "--bogus", nullptr},
        Refusal{"badKeyframes", {"--intensity", "0:0.2,0:0.3"}, 2, "--intensity", nullptr},
        Refusal{"badCenter", {"--center", "10"}, 2, "--center", nullptr},
        Refusal{"badAppId", {"--app-id", "Premiere"}, 2, "four-character", nullptr},
        Refusal{"badOutputSize", {"--output-size", "0x5"}, 2, "--output-size", nullptr},
        Refusal{"demoWithInput", {"-i", "in", "--demo-frames", "3"}, 2, "--demo-frames", nullptr},
        Refusal{"intensityOutOfRange",
                {"-i", "in", "--intensity", "0:0.5,3:1.5"},
                1,
                "takes values from 0",
                nullptr},
        Refusal{"frameOutOfRange",
                {"-i", "in", "--frames", "2,4"},
                1,
                "past the last frame (3)",
                nullptr},
        Refusal{"frameTwice", {"-i", "in", "--frames", "0-2,1"}, 1, "more than once", nullptr},
        Refusal{"missingInput", {"-i", "nothing/%04d.png"}, 1, "does not exist", nullptr},
        Refusal{"missingPlugin", {"--plugin", "none.aex"}, 1, "none.aex", nullptr},
        Refusal{
            "notAPlugin", {"-i", "in", "--plugin", "in/0000.png"}, 1, "not an ELF file", nullptr},
        Refusal{"outputIsInput",
                {"-i", "in/%04d.png", "-o", "in", "--force"},
                1,
                "would overwrite the input",
                nullptr},
        Refusal{"outputIsSourceFolder",
                {"-i", "in", "-s", "src", "-o", "src", "--force"},
                1,
                "is the input folder",
                [](const fs::path& w) { writeSized(w / "src" / "a.png", 16, 12); }},
        Refusal{"outputIsAFile",
                {"-i", "in", "-o", "file.txt"},
                1,
                "is not a folder",
                [](const fs::path& w) { hostapp_test::writeFileBytes(w / "file.txt", {'x'}); }},
        Refusal{"badFps", {"--fps", "fast"}, 2, "--fps: cannot use 'fast'", nullptr},
        Refusal{"zeroFps", {"--fps", "0/1"}, 2, "above 0", nullptr},
        Refusal{"noThreads", {"--threads", "0"}, 2, "--threads must be 1..256", nullptr},
        Refusal{"badCompression", {"--png-compression", "12"}, 2, "0..9", nullptr},
        Refusal{"negativeFrame", {"-i", "in", "--frames", "-1"}, 1, "not negative", nullptr},
        Refusal{"sliderAsPeopleWriteIt",
                {"-i", "in", "--intensity", "1.5"},
                1,
                "takes values from 0 to 1, not 1.5",
                nullptr},
        Refusal{"hugeCentre",
                {"-i", "in", "--center", "1e300,1e300"},
                1,
                "x 1e+300 is outside",
                nullptr},
        Refusal{
            "firstFrameUnreadable",
            {"-i", "in"},
            1,
            "'in/0000.png' is not a PNG file",
            [](const fs::path& w) { hostapp_test::writeFileBytes(w / "in" / "0000.png", {'x'}); }},
        Refusal{"sourceOfAnotherSize",
                {"-i", "in", "-s", "src"},
                1,
                "layers must have one size",
                [](const fs::path& w) { writeSized(w / "src" / "a.png", 8, 8); }}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

}  // namespace
