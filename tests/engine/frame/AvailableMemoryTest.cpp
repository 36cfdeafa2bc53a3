// The trail is judged against what this process can actually get: the
// system's available memory, its cgroup's limit and its own limits, each read
// from the files the kernel keeps, whichever is smallest.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AvailableMemory.h"
#include "EngineFixture.h"
#include "TamsorDrelixLiteLib.h"

namespace drelix::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

// One FitsInMemory check: the figures, the bytes a trail needs, and the expected answer.
struct DecisionCase {
  const char* name;
  MemoryFigures figures;
  std::uint64_t needed;
  bool fits;
};

TEST(TrailMemoryDecision, SmallestFigureWinsAndHeadroomIsKept) {
  const MemoryFigures roomy{32 * kGiB, std::nullopt, std::nullopt, std::nullopt, 32 * kGiB};
  // The smallest known figure decides, and kMemoryHeadroomBytes must remain free on top of the
  // need. With 1 GiB available, a need of 1 GiB minus the headroom fits and one byte more does
  // not. With less than the headroom available, even 1 byte is refused. When only physical RAM is
  // known, it is the limit. When no figure is known, any size passes.
  const DecisionCase cases[] = {
      {"plenty available", roomy, 4 * kGiB, true},
      // The case a machine with 25.3 GB of RAM but 23 GB available met.
      {"beyond available though within RAM",
       {23 * kGiB, std::nullopt, std::nullopt, std::nullopt, 25 * kGiB}, 24 * kGiB, false},
      {"beyond the cgroup's remaining limit", {32 * kGiB, 2 * kGiB, std::nullopt, std::nullopt, {}},
       3 * kGiB, false},
      {"within the cgroup's remaining limit", {32 * kGiB, 2 * kGiB, std::nullopt, std::nullopt, {}},
       1 * kGiB, true},
      {"beyond the address-space limit", {32 * kGiB, std::nullopt, 1536 * kMiB, std::nullopt, {}},
       1500 * kMiB, false},
      {"beyond the data limit", {32 * kGiB, std::nullopt, std::nullopt, 512 * kMiB, {}},
       500 * kMiB, false},
      {"exactly the headroom short", {1 * kGiB, {}, {}, {}, {}}, 1 * kGiB - kMemoryHeadroomBytes,
       true},
      {"one byte over", {1 * kGiB, {}, {}, {}, {}}, 1 * kGiB - kMemoryHeadroomBytes + 1, false},
      {"less than the headroom left", {kMemoryHeadroomBytes / 2, {}, {}, {}, {}}, 1, false},
      {"only RAM known", {{}, {}, {}, {}, 8 * kGiB}, 9 * kGiB, false},
      {"nothing known leaves it to the allocator", {}, 1ull << 50, true},
  };
  for (const DecisionCase& c : cases) {
    EXPECT_EQ(FitsInMemory(c.needed, c.figures), c.fits) << c.name;
  }
}

// A stand-in for /proc and /sys/fs/cgroup in a temporary folder.
class FakeKernelFiles : public ::testing::Test {
 protected:
  // mkdtemp creates a unique folder, and pointing both roots into it makes ReadMemoryFigures read
  // the fake files instead of the real kernel files.
  void SetUp() override {
    char pattern[] = "/tmp/drelix-memfiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    sources.procRoot = root_ + "/proc";
    sources.cgroupRoot = root_ + "/cgroup";
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& relative, const std::string& text) {
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // A process of 1000 pages mapped, 300 of them data.
  void WriteProcess(const std::string& cgroupLines, const std::string& addressSpace,
                    const std::string& data) {
    // Figures are in kB and appear among other lines; the reader must take MemAvailable and
    // MemTotal, not MemFree.
    Write("proc/meminfo", "MemTotal:       24000000 kB\nMemFree:  100 kB\n"
                          "MemAvailable:   20000000 kB\nBuffers: 5 kB\n");
    Write("proc/self/cgroup", cgroupLines);
    // The values under test sit in the soft-limit column; the hard limits are all unlimited.
    Write("proc/self/limits",
          "Limit                     Soft Limit           Hard Limit           Units     \n"
          "Max data size             " + data + "            unlimited            bytes     \n"
          "Max stack size            8388608              unlimited            bytes     \n"
          "Max address space         " + addressSpace + "            unlimited            bytes\n");
    // The first field gives 1000 pages mapped and the sixth gives 300 data pages, which the
    // expectations subtract from the two limits.
    Write("proc/self/statm", "1000 500 100 10 0 300 0\n");
  }

  MemoryFigureSources sources;

 private:
  std::string root_;
};

// The root cgroup "0::/" has no memory files here, so no cgroup figure is expected. With 4 KiB
// pages, the address-space figure is 1073741824 − 4096000 = 1069645824.
TEST_F(FakeKernelFiles, ReadsAvailableMemoryAndProcessLimits) {
  WriteProcess("0::/\n", "1073741824", "536870912");
  const MemoryFigures figures = ReadMemoryFigures(sources);
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
  EXPECT_EQ(figures.systemAvailable, 20000000ull * 1024);
  EXPECT_EQ(figures.physical, 24000000ull * 1024);
  EXPECT_EQ(figures.addressSpaceRemaining, 1073741824ull - 1000 * page);
  EXPECT_EQ(figures.dataRemaining, 536870912ull - 300 * page);
  EXPECT_FALSE(figures.cgroupRemaining);
}

TEST_F(FakeKernelFiles, UnlimitedProcessLimitsDoNotCount) {
  WriteProcess("0::/\n", "unlimited", "unlimited");
  const MemoryFigures figures = ReadMemoryFigures(sources);
  EXPECT_FALSE(figures.addressSpaceRemaining);
  EXPECT_FALSE(figures.dataRemaining);
  // With both process limits unlimited, only MemAvailable remains: 20000000 kB × 1024.
  EXPECT_EQ(AvailableBytes(figures), 20000000ull * 1024);
}

// The job level says "max", so its parent's 4 GiB limit minus 1 GiB in use, which is 3 GiB, is the
// tightest level.
TEST_F(FakeKernelFiles, UnifiedCgroupTightestLevelCounts) {
  WriteProcess("0::/user.slice/job\n", "unlimited", "unlimited");
  Write("cgroup/user.slice/job/memory.max", "max\n");
  Write("cgroup/user.slice/job/memory.current", "100\n");
  Write("cgroup/user.slice/memory.max", "4294967296\n");
  Write("cgroup/user.slice/memory.current", "1073741824\n");
  EXPECT_EQ(ReadMemoryFigures(sources).cgroupRemaining, 3 * kGiB);
}

// The memory controller's line "4:memory:/job" picks the v1 folder. The root's limit is treated as
// no limit, and the job's 2 GiB − 1.5 GiB gives 512 MiB.
TEST_F(FakeKernelFiles, MemoryControllerOfVersionOneCounts) {
  WriteProcess("4:memory:/job\n3:cpu,cpuacct:/job\n0::/\n", "unlimited", "unlimited");
  Write("cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");  // none
  Write("cgroup/memory/job/memory.limit_in_bytes", "2147483648\n");
  Write("cgroup/memory/job/memory.usage_in_bytes", "1610612736\n");
  EXPECT_EQ(ReadMemoryFigures(sources).cgroupRemaining, 512 * kMiB);
}

// The mount shows no /elsewhere/job folder, so the mount root's own files are used. Their usage is
// one byte over the limit, and the remaining figure is 0 rather than a wrapped value.
TEST_F(FakeKernelFiles, CgroupFolderTheMountDoesNotShowIsPassedOver) {
  WriteProcess("4:memory:/elsewhere/job\n", "unlimited", "unlimited");
  Write("cgroup/memory/memory.limit_in_bytes", "1073741824\n");
  Write("cgroup/memory/memory.usage_in_bytes", "1073741825\n");
  EXPECT_EQ(ReadMemoryFigures(sources).cgroupRemaining, 0u);
}

// No file was written, so every figure that comes from a file is empty.
TEST_F(FakeKernelFiles, MissingFilesGiveNoFigures) {
  const MemoryFigures figures = ReadMemoryFigures(sources);
  EXPECT_FALSE(figures.systemAvailable);
  EXPECT_FALSE(figures.cgroupRemaining);
  EXPECT_FALSE(figures.addressSpaceRemaining);
  EXPECT_FALSE(figures.dataRemaining);
}

// Runs body in a child process under an address-space limit this many bytes
// above what the process maps now, and returns the child's exit status.
template <typename Body>
int InChildWithAddressSpaceRoom(std::uint64_t room, Body body) {
  // The limit is set in a forked child so that it cannot affect the test process or later tests.
  const pid_t child = fork();
  if (child == 0) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    // The child sets soft and hard RLIMIT_AS to its own current mapping (the first statm field, in
    // pages) plus room.
    const rlim_t limit = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE)) + room;
    const rlimit capped{limit, limit};
    if (setrlimit(RLIMIT_AS, &capped) != 0) _exit(90);
    // _exit ends the child without running exit handlers or the test framework's teardown, which
    // belong to the parent.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal reports 100 plus the signal number, so 0 can only mean the body
  // returned 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

using TrailMemoryLimits = FreshEngine;

TEST_F(TrailMemoryLimits, ParametersWhoseTrailExceedsTheProcessLimitAreRefusedWithEnomem) {
  // 1000 x 1000 frames take about 3 MB each; a trail of 100 about 300 MB.
  const int status = InChildWithAddressSpaceRoom(200 * kMiB, [] {
    if (Filter_InitPlugin(0) != 0) return 1;
    errno = 0;
    if (Filter_SetParameters(1000, 1000, 4000, 1.0f, 0, 0, 0) != -1) return 2;
    if (errno != ENOMEM) return 3;
    // A trail of 21 frames (about 64 MB) fits.
    if (Filter_SetParameters(1000, 1000, 4000, 0.5f, 0, 0, 0) != 0) return 4;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace drelix::testing
