// drelix-render when the machine lets it down: one heap allocation failing
// at a time, at every point of a real render or a dense sample of them, for
// every form the input may take; and a log that can no longer be written.
// Either the render finishes with every frame exactly as an unfaulted render
// writes it, or it stops with exit 1 and says why, leaving only such frames
// and no temporary file; never a frame that differs, an abort or a hang.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

#include "HostApp/PngIo.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using hostapp_test::ProgramResult;
using hostapp_test::ProgramSetup;
using hostapp_test::RunningProgram;
using hostapp_test::TempFolder;

namespace {

using Files = hostapp_test::FileTree;
using hostapp_test::filesBelow;

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A stop once frames were being rendered ends by counting those written.
bool stoppedRendering(const std::string& err) {
  return err.find(" written, each whole, to ") != std::string::npos;
}

// Such a stop names the frame or its file, or the command outside every
// frame that failed (sequence setup and setdown).
bool namesWhere(const std::string& message) {
  for (const char* where : {"frame ", ".png'", "sequence setup", "setdown"}) {
    if (message.find(where) != std::string::npos) return true;
  }
  return false;
}

// The input as a person may name it, each form reaching code of its own; and
// a plug-in that carries on when the host fails one of its calls.
struct RenderForm {
  const char* name;
  std::vector<std::string> args;  // besides the output
};

void PrintTo(const RenderForm& f, std::ostream* os) { *os << f.name; }

constexpr std::size_t kFramesRendered = 7;

// `args`, then the frames: in order, a jump forward (a trail read through
// checkouts) and a step back.
RenderForm inOrder(const char* name, std::vector<std::string> args) {
  args.insert(args.end(), {"-q", "--frames", "0-3,9,6-7", "--threads", "2"});
  return {name, args};
}

// The effect's own plug-in, with a trail.
RenderForm withTrail(const char* name, std::vector<std::string> input) {
  input.insert(input.end(), {"--intensity", "0.8", "--zoom", "0.3", "--center", "48,32"});
  return inOrder(name, input);
}

const RenderForm kFolder = withTrail("folder", {"-i", "in"});

class RenderUnderFaults : public testing::Test {
 protected:
  void SetUp() override {
    // The input, and frames for a second layer.
    for (const auto& [folder, seed] : {std::pair<const char*, int>{"in", 5}, {"src", 9}}) {
      fs::create_directories(work_ / folder);
      for (int i = 0; i < 12; ++i) {
        drelix::host::writePng(work_ / folder / hostapp_test::frameFileName(i),
                               hostapp_test::makePatternFrame(96, 64, i, seed), false);
      }
    }
  }
  static std::vector<std::string> argsInto(const RenderForm& form, const std::string& output) {
    std::vector<std::string> args = form.args;
    args.insert(args.end(), {"-o", output});
    return args;
  }
  ProgramResult render(const RenderForm& form, const std::string& output,
                       const ProgramSetup& setup = {}) {
    RunningProgram program(HOSTAPP_DRELIX_RENDER, argsInto(form, output), work_.path(), setup);
    program.closeStdin();
    return program.wait(60);
  }
  TempFolder work_;
};

// ---- allocation failures ----------------------------------------------------

struct FaultSweep {
  const char* name;
  long minBytes;  // only allocations this large are counted and failed
  long everyNth;  // fail the 1st, (1 + n)th, ... of them
};

void PrintTo(const FaultSweep& s, std::ostream* os) { *os << s.name; }

class AllocationFailure : public RenderUnderFaults,
                          public testing::WithParamInterface<std::tuple<RenderForm, FaultSweep>> {
 protected:
  const RenderForm& form() const { return std::get<0>(GetParam()); }
  const FaultSweep& sweep() const { return std::get<1>(GetParam()); }

  ProgramSetup faultAt(long position, const fs::path& countFile = {}) const {
    ProgramSetup setup;
    setup.environment = {{"LD_PRELOAD", HOSTAPP_FAILING_ALLOCATOR},
                         {"DRELIX_FAIL_AT", std::to_string(position)},
                         {"DRELIX_FAIL_MIN_BYTES", std::to_string(sweep().minBytes)}};
    if (!countFile.empty()) setup.environment.emplace_back("DRELIX_FAIL_COUNT_TO", countFile);
    return setup;
  }

  // What is wrong with a faulted render, or nothing.
  std::string judge(const ProgramResult& r, const Files& written, const Files& clean) const {
    if (r.timedOut) return "hung";
    if (r.exitCode != 0 && r.exitCode != 1)
      return "exit " + std::to_string(r.exitCode) + ": " + firstLine(r.err);
    for (const auto& [name, bytes] : written) {
      const auto it = clean.find(name);
      if (it == clean.end()) return "left " + name;
      if (it->second != bytes)
        return "exit " + std::to_string(r.exitCode) + " with " + name +
               " unlike the unfaulted render's";
    }
    if (r.exitCode == 0 && written.size() != clean.size())
      return "exit 0 with " + std::to_string(written.size()) + " frames written";
    if (r.exitCode == 1 && lowered(r.err).find("memory") == std::string::npos)
      return "exit 1 without naming memory: " + firstLine(r.err);
    if (r.exitCode == 1 && stoppedRendering(r.err) && !namesWhere(firstLine(r.err)))
      return "stopped rendering without naming the frame: " + firstLine(r.err);
    return {};
  }
};

TEST_P(AllocationFailure, StopsCleanlyOrWritesEveryFrameExactly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot be interposed by a "
                  "preloaded library";
#endif
  const ProgramResult clean = render(form(), "clean", faultAt(0, work_ / "count"));
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  const Files cleanFiles = filesBelow(work_ / "clean");
  ASSERT_EQ(cleanFiles.size(), kFramesRendered);
  long total = 0;
  std::ifstream(work_ / "count") >> total;
  ASSERT_GT(total, 0) << "the allocator was not preloaded";

  const std::size_t parallel = std::max(2u, std::thread::hardware_concurrency());
  struct Run {
    long position;
    std::unique_ptr<RunningProgram> program;
  };
  std::vector<Run> running;
  std::vector<std::string> faults;
  long tried = 0;
  auto finishOldest = [&] {
    Run run = std::move(running.front());
    running.erase(running.begin());
    const ProgramResult r = run.program->wait(20);
    const std::string output = "out" + std::to_string(run.position);
    const std::string fault = judge(r, filesBelow(work_ / output), cleanFiles);
    if (!fault.empty())
      faults.push_back("allocation " + std::to_string(run.position) + ": " + fault);
    fs::remove_all(work_ / output);
  };
  for (long position = 1; position <= total; position += sweep().everyNth) {
    if (running.size() == parallel) finishOldest();
    running.push_back(
        {position, std::make_unique<RunningProgram>(
                       HOSTAPP_DRELIX_RENDER, argsInto(form(), "out" + std::to_string(position)),
                       work_.path(), faultAt(position))});
    running.back().program->closeStdin();
    ++tried;
  }
  while (!running.empty()) finishOldest();

  std::string shown;
  for (std::size_t i = 0; i < faults.size() && i < 12; ++i) shown += "\n  " + faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << tried
                              << " faulted renders broke the rule:" << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, AllocationFailure,
    testing::Combine(
        testing::Values(kFolder, withTrail("pattern", {"-i", "in/%04d.png"}),
                        withTrail("sourceLayer", {"-i", "in", "-s", "src"}),
                        // An output of another size: the plug-in copies through the host.
                        withTrail("copyPath", {"-i", "in", "--output-size", "64x48"}),
                        inOrder("pluginIgnoringAddParamErrors",
                                {"-i", "in", "--plugin", HOSTAPP_FAKE_IGNORES_ADD_PARAM_ERROR})),
        testing::Values(FaultSweep{"everyFrameSizedAllocation", 16 * 1024, 1},
                        FaultSweep{"everyThirdAllocation", 64, 3})),
    [](const testing::TestParamInfo<std::tuple<RenderForm, FaultSweep>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// ---- a log that goes away ---------------------------------------------------

struct LostLog {
  const char* name;
  ProgramSetup::Log log;
};

void PrintTo(const LostLog& c, std::ostream* os) { *os << c.name; }

class LogGone : public RenderUnderFaults, public testing::WithParamInterface<LostLog> {};

TEST_P(LogGone, RenderRunsToTheEndWithEveryFrame) {
  const ProgramResult clean = render(kFolder, "clean");
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  ProgramSetup setup;
  setup.log = GetParam().log;
  // Not quiet: the start line, the progress and the summary all meet the lost
  // log.
  std::vector<std::string> args = argsInto(kFolder, "out");
  args.erase(std::find(args.begin(), args.end(), "-q"));
  RunningProgram program(HOSTAPP_DRELIX_RENDER, args, work_.path(), setup);
  program.closeStdin();
  const ProgramResult r = program.wait(60);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(filesBelow(work_ / "out") == filesBelow(work_ / "clean"))
      << "the frames differ from an unfaulted render's";
}

INSTANTIATE_TEST_SUITE_P(Cases, LogGone,
                         testing::Values(LostLog{"readerGone", ProgramSetup::Log::kReaderGone},
                                         LostLog{"closed", ProgramSetup::Log::kClosed}),
                         [](const testing::TestParamInfo<LostLog>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
