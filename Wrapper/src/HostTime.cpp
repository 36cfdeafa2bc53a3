#include "TamsorDrelixLite/HostTime.h"

#include <limits>

namespace drelix {

int32_t CheckoutTime(int32_t frameOffset, int32_t timeStep, int32_t currentTime) {
  // Unsigned arithmetic wraps where the signed one would overflow; the
  // conversion back keeps the two's-complement bits.
  const uint32_t t = static_cast<uint32_t>(frameOffset) * static_cast<uint32_t>(timeStep) +
                     static_cast<uint32_t>(currentTime);
  return static_cast<int32_t>(t);
}

namespace {

int32_t SaturateToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

bool ComputeFrameNumbers(int32_t currentTime, int32_t totalTime, int32_t timeStep,
                         FrameNumbers* numbers) {
  if (timeStep == 0) return false;
  // 64-bit quotients hold INT32_MIN / -1 = 2^31, which 32 bits cannot.
  const int64_t current = static_cast<int64_t>(currentTime) / timeStep;
  const int64_t total = static_cast<int64_t>(totalTime) / timeStep;
  numbers->currentFrame = SaturateToInt32(current);
  numbers->frameCount = SaturateToInt32(total < 0 ? -total : total);
  return true;
}

}  // namespace drelix
