// Memory that runs out in the middle of a trail pass: the frame is refused
// with ENOMEM, every frame fetched from the host is given back, and the
// engine takes the next frame once memory is there again.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "EngineFixture.h"
#include "FakeFrameHost.h"
#include "TamsorDrelixLiteLib.h"

namespace drelix::testing {
namespace {

std::uint64_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
}

void SetAddressSpaceSoftLimit(rlim_t limit) {
  rlimit current{};
  getrlimit(RLIMIT_AS, &current);
  current.rlim_cur = limit;
  setrlimit(RLIMIT_AS, &current);
}

// Exit codes of the child: 0 when all held.
int RunOutOfMemoryDuringFetches() {
  constexpr int kSide = 500;  // about 0.8 MB per engine frame
  if (Filter_InitPlugin(0) != 0) return 1;
  FakeFrameHost host;
  // Two pictures in turn, so that no fetch repeats the one before it and
  // every fetch needs a buffer of its own.
  HostFrame sources[2] = {HostFrame(kSide, kSide), HostFrame(kSide, kSide)};
  sources[0].FillRandom(5);
  sources[1].FillRandom(6);
  int served = 0;
  host.sourceFrame = [&](int) { return &sources[served++ % 2]; };
  host.params = [](int) { return FrameParams{1.0f, 0.2f, 0, 0}; };
  int fetches = 0;
  host.duringCallback = [&](const CallRecord& call) {
    // Ten frames in, the host's own work leaves the engine almost nothing.
    if (call.kind == CallRecord::GetSource && ++fetches == 10) {
      SetAddressSpaceSoftLimit(MappedBytes() + (2u << 20));
    }
  };
  HostFrame in(kSide, kSide), out(kSide, kSide);
  if (Filter_SetParameters(kSide, kSide, 0, 1.0f, 0.2f, 0, 0) != 0) return 2;
  errno = 0;
  const int result = ProcessWith(host, in, out, 40, 100);
  const int error = errno;
  SetAddressSpaceSoftLimit(RLIM_INFINITY);
  host.duringCallback = nullptr;
  if (fetches < 10) return 3;
  if (result != -1 || error != ENOMEM) return 4;
  if (host.outstandingFrames != 0) return 5;

  // With memory back, the next frame goes through and gives back its fetches.
  if (Filter_SetParameters(kSide, kSide, 0, 1.0f, 0.2f, 0, 0) != 0) return 6;
  if (ProcessWith(host, in, out, 41, 100) != 0) return 7;
  if (host.outstandingFrames != 0) return 8;
  return 0;
}

using TrailPassMemory = FreshEngine;

TEST_F(TrailPassMemory, EveryFetchedFrameIsReleasedWhenAnAllocationFails) {
  const pid_t child = fork();
  if (child == 0) _exit(RunOutOfMemoryDuringFetches());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace drelix::testing
