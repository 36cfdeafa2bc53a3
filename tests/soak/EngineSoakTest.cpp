// Long playback through the engine at a small size with the longest trail:
// 2,000 frames in order, with a jump to another frame after every tenth
// (200 jumps, each a full trail pass of 100 fetches). Resident memory after
// frame 100 and after the last frame must agree within 1 MB; in the
// sanitizer build, where the allocator's quarantine makes resident memory
// meaningless, the same run must leave no leak instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "EngineState.h"
#include "FakeFrameHost.h"
#include "TamsorDrelixLiteLib.h"

#ifdef DRELIX_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using drelix::testing::FakeFrameHost;
using drelix::testing::FrameParams;
using drelix::testing::HostFrame;

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kInOrderFrames = 2000;
constexpr int kJumpEvery = 10;
constexpr int kClipFrames = 5000;
constexpr int kDistinctFrames = 16;
constexpr long kResidentTolerance = 1L << 20;

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long residentPages = 0;
  statm >> pages >> residentPages;
  return residentPages * sysconf(_SC_PAGESIZE);
}

class EngineSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    drelix::Engine().ResetToLoaded();
    for (int i = 0; i < kDistinctFrames; ++i) {
      layer.emplace_back(kWidth, kHeight, 8);
      layer.back().FillRandom(static_cast<std::uint32_t>(i + 1));
    }
    // The source layer repeats a few frames; offsets count from the frame
    // being rendered.
    host.sourceFrame = [this](int offset) {
      const int frame = ((current + offset) % kDistinctFrames + kDistinctFrames) % kDistinctFrames;
      return &layer[static_cast<std::size_t>(frame)];
    };
    host.params = [](int) { return Params(); };
    ASSERT_EQ(Filter_InitPlugin(0), 0);
  }

  void TearDown() override {
    Filter_FinalizePlugin();
    drelix::Engine().ResetToLoaded();
  }

  static FrameParams Params() {
    FrameParams params;
    params.intensity = 1.0f;  // the longest trail: 100 frames
    params.zoomIntensity = 0.5f;
    params.centerXFixed = 16.0f * 65536.0f;
    params.centerYFixed = 12.0f * 65536.0f;
    return params;
  }

  int Render(int frame) {
    current = frame;
    const FrameParams params = Params();
    if (Filter_SetParameters(kWidth, kHeight, input.rowBytes, params.intensity,
                             params.zoomIntensity, params.centerXFixed, params.centerYFixed) != 0) {
      return -1;
    }
    input = layer[static_cast<std::size_t>(frame % kDistinctFrames)];
    return drelix::testing::ProcessWith(host, input, output, frame, kClipFrames);
  }

  FakeFrameHost host;
  std::vector<HostFrame> layer;
  HostFrame input{kWidth, kHeight, 8};
  HostFrame output{kWidth, kHeight, 4};
  int current = 0;
};

TEST_F(EngineSoak, LongPlaybackWithJumpsHoldsMemoryFlat) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> jumpTarget(1, kClipFrames - 1);

  long residentAfterFrame100 = 0;
  int frame = 1;
  for (int played = 1; played <= kInOrderFrames; ++played) {
    ASSERT_EQ(Render(frame), 0) << "frame " << frame;
    ++frame;
    if (played % kJumpEvery == 0) {
      frame = jumpTarget(random);
      ASSERT_EQ(Render(frame), 0) << "jump to frame " << frame;
      ++frame;
    }
    if (played == 100) residentAfterFrame100 = ResidentBytes();
    host.calls.clear();
  }
  const long residentAfterLast = ResidentBytes();

  EXPECT_EQ(host.outstandingFrames, 0) << "every fetched frame is released";
#ifdef DRELIX_SANITIZED
  (void)residentAfterFrame100;
  (void)residentAfterLast;
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the playback leaked memory";
#else
  EXPECT_LE(std::labs(residentAfterLast - residentAfterFrame100), kResidentTolerance)
      << "resident after frame 100: " << residentAfterFrame100
      << " bytes, after the last frame: " << residentAfterLast << " bytes";
#endif
}

}  // namespace
