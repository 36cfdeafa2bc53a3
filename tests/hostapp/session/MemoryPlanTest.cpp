// Frames kept in memory: each queue bounded by the size of its own frames.
#include <gtest/gtest.h>

#include "HostApp/MemoryPlan.h"

using drelix::host::planMemory;

namespace {

TEST(MemoryPlan, EachQueueIsBoundedByItsOwnFramesSize) {
  struct Case {
    int inWidth, inHeight, outWidth, outHeight, threads;
    std::size_t cachedFrames, readAhead, queuedWrites;
  } cases[] = {
      // 1080p in and out: 8 MB frames, one read ahead and one written per thread.
      {1920, 1080, 1920, 1080, 8, 11, 8, 8},
      // A small input scaled to the largest output: one 1 GB output frame at a
      // time, not one per thread.
      {16, 12, 16384, 16384, 8, 11, 8, 1},
      // The largest input, a small output: the cache holds only the frames in use.
      {16384, 16384, 16, 12, 8, 3, 0, 8},
  };
  for (const Case& c : cases) {
    const auto plan = planMemory(c.inWidth, c.inHeight, c.outWidth, c.outHeight, c.threads);
    EXPECT_EQ(plan.cachedFrames, c.cachedFrames) << c.inWidth << " to " << c.outWidth;
    EXPECT_EQ(plan.readAhead, c.readAhead) << c.inWidth << " to " << c.outWidth;
    EXPECT_EQ(plan.queuedWrites, c.queuedWrites) << c.inWidth << " to " << c.outWidth;
  }
}

}  // namespace
