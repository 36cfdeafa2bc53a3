// Decoded frames kept within their bound, decoded once, failures kept (but
// for memory); the worker threads that read them ahead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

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

// What a failed decode leaves behind, by its cause. Memory that ran out may
// be back by the next request, so that frame is read again, whether the
// shortage came as std::bad_alloc or in the reader's own words; any other
// failure is kept and given to everyone who asks.
struct DecodeFailure {
  const char* name;
  std::function<void()> fail;
  bool readAgain;
};

void PrintTo(const DecodeFailure& c, std::ostream* os) { *os << c.name; }

class FailedDecode : public testing::TestWithParam<DecodeFailure> {};

TEST_P(FailedDecode, IsReadAgainOnlyWhenMemoryRanOut) {
  std::atomic<int> failing{0};  // decodes left to fail
  std::atomic<int> decodes{0};
  FrameCache cache(4, [&](std::int64_t index) -> FrameCache::Frame {
    ++decodes;
    if (failing.fetch_sub(1) > 0) GetParam().fail();
    auto frame = std::make_shared<PixelWorld>(2, 2, 0);
    frame->row(0)[0] = static_cast<std::uint8_t>(index);
    return frame;
  });
  auto outcome = [&](std::int64_t index) -> std::string {
    try {
      return "frame " + std::to_string(cache.get(index)->row(0)[0]);
    } catch (...) {
      return "failed";
    }
  };
  const std::string again = GetParam().readAgain ? "frame " : "failed";

  // The asker's own decode fails: it is told so, and the next ask reads
  // the frame again or is given the same failure.
  failing = 1;
  EXPECT_EQ(outcome(1), "failed");
  EXPECT_EQ(outcome(1), GetParam().readAgain ? "frame 1" : "failed");
  EXPECT_EQ(decodes, GetParam().readAgain ? 2 : 1);

  // A read-ahead fails: the asker reads the frame itself at once, or is
  // given the read-ahead's failure.
  failing = 1;
  decodes = 0;
  {
    WorkerPool pool(1);
    cache.prefetch(2, pool);
    while (decodes == 0) usleep(100);  // begun on the worker: get() waits for it
    EXPECT_EQ(outcome(2), GetParam().readAgain ? "frame 2" : "failed");
  }
  EXPECT_EQ(decodes, GetParam().readAgain ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedDecode,
    testing::Values(
        DecodeFailure{"memory", [] { throw std::bad_alloc(); }, true},
        DecodeFailure{
            "memoryInTheReadersWords",
            [] { throw OutOfMemoryError("cannot read PNG 'in/0001.png': insufficient memory"); },
            true},
        DecodeFailure{"damagedFile",
                      [] { throw HostError("cannot read PNG 'in/0001.png': IDAT: CRC error"); },
                      false},
        DecodeFailure{"sizeRefused", [] { throw std::length_error("image too large"); }, false}),
    [](const testing::TestParamInfo<DecodeFailure>& info) { return std::string(info.param.name); });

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
