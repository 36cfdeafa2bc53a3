/*
 * Checks the plug-in's two time conversions: CheckoutTime, the host time a frame offset away from
 * now in 32-bit wrapping arithmetic, and ComputeFrameNumbers, which divides the current and total
 * times by the step.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TamsorDrelixLite/HostTime.h"

namespace {

struct CheckoutCase {
  int32_t frameOffset, timeStep, currentTime, expected;
};

TEST(HostTime, CheckoutTimeWrapsModulo2To32) {
  // The result is frameOffset * timeStep + currentTime modulo 2^32, so every overflow wraps
  // instead of failing; 2 * 2^30 = 2^31 reads as INT_MIN.
  const CheckoutCase cases[] = {
      {0, 100, 1000, 1000},
      {-3, 100, 1000, 700},
      {-3, -100, 1000, 1300},
      {-1, 0, 55, 55},
      {2, 0x40000000, 0, INT_MIN},         // 2^31 wraps to -2^31
      {-1, INT_MIN, 0, INT_MIN},           // -(-2^31) wraps to itself
      {1, INT_MAX, 1, INT_MIN},            // the add overflows
      {-100, INT_MAX, -5, -5 + 100},       // -100 * (2^31 - 1) = 100 mod 2^32
  };
  for (const CheckoutCase& c : cases) {
    EXPECT_EQ(drelix::CheckoutTime(c.frameOffset, c.timeStep, c.currentTime), c.expected)
        << c.frameOffset << " * " << c.timeStep << " + " << c.currentTime;
  }
}

struct FrameCase {
  int32_t currentTime, totalTime, timeStep;
  int32_t currentFrame, frameCount;
};

TEST(HostTime, FrameNumbersTruncateTowardZeroAndSaturate) {
  // The current frame keeps its sign, -5 / 2 giving -2, while the count is the magnitude of total
  // / step, 300 / -10 giving 30; a quotient above INT_MAX, such as INT_MIN / -1, is clamped to
  // INT_MAX.
  const FrameCase cases[] = {
      {-5, 10, 2, -2, 5},
      {50, 300, -10, -5, 30},
      {7, -7, 2, 3, 3},
      {INT_MIN, INT_MIN, -1, INT_MAX, INT_MAX},  // 2^31 does not fit: saturates
      {INT_MIN, INT_MIN, 1, INT_MIN, INT_MAX},
      {INT_MAX, INT_MIN, INT_MIN, 0, 1},
  };
  for (const FrameCase& c : cases) {
    drelix::FrameNumbers numbers{};
    ASSERT_TRUE(drelix::ComputeFrameNumbers(c.currentTime, c.totalTime, c.timeStep, &numbers));
    EXPECT_EQ(numbers.currentFrame, c.currentFrame) << c.currentTime << " / " << c.timeStep;
    EXPECT_EQ(numbers.frameCount, c.frameCount) << c.totalTime << " / " << c.timeStep;
  }
}

TEST(HostTime, ZeroTimeStepHasNoFrameNumbers) {
  drelix::FrameNumbers numbers{11, 22};
  // A zero step gives false and leaves both outputs as they were.
  EXPECT_FALSE(drelix::ComputeFrameNumbers(100, 100, 0, &numbers));
  EXPECT_EQ(numbers.currentFrame, 11);
  EXPECT_EQ(numbers.frameCount, 22);
}

}  // namespace
