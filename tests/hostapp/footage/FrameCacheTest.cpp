// Decoded frames kept within their bound, decoded once, failures kept (but
// for memory); the worker threads that read them ahead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "HostApp/FrameCache.h"
#include "HostApp/HostError.h"
#include "HostApp/WorkerPool.h"
#include "TestSupport.h"

using namespace drelix::host;

namespace {

struct Counting {
  std::atomic<int> decodes{0};
  std::atomic<int> alive{0};

  FrameCache::Decode decoder() {
    return [this](std::int64_t index) -> FrameCache::Frame {
      if (index == 13) throw HostError("cannot read 'frame 13'");
      ++decodes;
      ++alive;
      auto* world = new PixelWorld(2, 2, 0);
      world->row(0)[0] = static_cast<std::uint8_t>(index);
      return FrameCache::Frame(world, [this](const PixelWorld* w) {
        --alive;
        delete w;
      });
    };
  }
};

TEST(FrameCache, KeepsAtMostItsCapacityAndDecodesEachFrameOnce) {
  Counting counting;
  {
    FrameCache cache(3, counting.decoder());
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.get(i)->row(0)[0], i);
    }
    EXPECT_EQ(counting.decodes, 3);
    for (int i = 20; i < 70; ++i) {
      cache.get(i);
      EXPECT_LE(counting.alive, 3);
    }
    // A frame held by its user outlives its eviction.
    const FrameCache::Frame held = cache.get(100);
    for (int i = 0; i < 5; ++i) cache.get(i);
    EXPECT_EQ(held->row(0)[0], 100);
    EXPECT_EQ(counting.alive, 4);
  }
  EXPECT_EQ(counting.alive, 0);
}

TEST(FrameCache, ReadAheadIsUsedAndFailuresReachEveryAsker) {
  Counting counting;
  WorkerPool pool(2);
  FrameCache cache(8, counting.decoder());
  for (int i = 0; i < 6; ++i) cache.prefetch(i, pool);
  cache.prefetch(13, pool);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cache.get(i)->row(0)[0], i);
  EXPECT_EQ(counting.decodes, 6);  // each decoded once, by a worker or by get()
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      cache.get(13);
      FAIL() << "a failed decode gave a frame";
    } catch (const HostError& e) {
      EXPECT_STREQ(e.what(), "cannot read 'frame 13'");
    }
  }
}

// Memory that ran out once may be back: the frame is decoded again when next
// asked for, and a read-ahead that ran short is decoded again by its asker.
TEST(FrameCache, MemoryFailuresAreNotKept) {
  std::atomic<int> shortOfMemory{2};  // the first two decodes run short
  std::atomic<int> decodes{0};
  FrameCache cache(4, [&](std::int64_t index) -> FrameCache::Frame {
    ++decodes;
    if (shortOfMemory-- > 0) throw std::bad_alloc();
    auto frame = std::make_shared<PixelWorld>(2, 2, 0);
    frame->row(0)[0] = static_cast<std::uint8_t>(index);
    return frame;
  });
  EXPECT_THROW(cache.get(1), std::bad_alloc);
  {
    WorkerPool pool(1);
    cache.prefetch(2, pool);
    for (int i = 0; i < 1000 && decodes < 2; ++i) usleep(1000);
  }
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(cache.get(2)->row(0)[0], 2);  // read again, not the read-ahead's failure
  EXPECT_EQ(cache.get(1)->row(0)[0], 1);  // read again after the asker's own failure
  EXPECT_EQ(decodes, 4);
}

// Threads the system will not start (here: no room for their stacks) are a
// refusal that says why, not an abort with the started ones still running.
TEST(WorkerPool, ThreadsTheSystemRefusesAreARefusal) {
  // A fresh process: no stacks of earlier tests' threads kept for reuse.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        hostapp_test::limitAddressSpace(16u << 20);
        try {
          WorkerPool pool(64);
        } catch (const HostError& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::_Exit(0);
        }
        std::_Exit(2);
      },
      testing::ExitedWithCode(0), "cannot start 64 worker threads: .*--threads");
}

}  // namespace
