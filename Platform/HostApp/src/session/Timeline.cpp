/*
 * Converts between frame indices and the host's 32-bit time for one clip. The constructor checks
 * that every frame of the clip has a time that fits in A_long. timeOfFrame maps a frame to time,
 * framePosition maps a time back to a fractional frame, and frameIndexAt maps it to the frame that
 * contains it, rounding down.
 */
#include "HostApp/Timeline.h"

#include <cmath>
#include <limits>
#include <string>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

// C++ division truncates toward zero, so step down when there is a remainder and the signs differ:
// -7/2 gives -3, remainder -1, so q becomes -4. Callers pass b >= 1.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

Timeline::Timeline(int frameCount, A_u_long timeScale, A_long timeStep, int firstNumber)
    : frameCount_(frameCount),
      timeScale_(timeScale),
      timeStep_(timeStep),
      firstNumber_(firstNumber) {
  if (frameCount < 1) throw HostError("a clip needs at least one frame");
  if (timeScale < 1 || timeScale > static_cast<A_u_long>(std::numeric_limits<A_long>::max())) {
    throw HostError("the time scale must be 1.." +
                    std::to_string(std::numeric_limits<A_long>::max()));
  }
  if (timeStep < 1) throw HostError("the time step must be at least 1");
  // The product is taken in 64 bits, so it cannot wrap before the comparison: 100000 frames of
  // 30000 units is 3e9, over 2147483647, and throws.
  if (static_cast<std::int64_t>(frameCount) * timeStep > std::numeric_limits<A_long>::max()) {
    throw HostError(std::to_string(frameCount) + " frames of " + std::to_string(timeStep) +
                    " time units do not fit the host's 32-bit time");
  }
}

A_long Timeline::timeOfFrame(int frame) const {
  // Frames outside the clip may be asked for; their time must still fit.
  const std::int64_t t = static_cast<std::int64_t>(frame) * timeStep_;
  if (t < std::numeric_limits<A_long>::min() || t > std::numeric_limits<A_long>::max()) {
    throw HostError("frame " + std::to_string(numberOf(frame)) +
                    " lies outside the host's 32-bit time");
  }
  return static_cast<A_long>(t);
}

std::optional<double> Timeline::framePosition(A_long time, A_u_long scale) const {
  if (scale == 0) return std::nullopt;
  // Same scale: the position is the time in steps, so time 3003 with step 1001 gives 3.0.
  if (scale == timeScale_) return static_cast<double>(time) / timeStep_;
  const long double seconds = static_cast<long double>(time) / scale;
  return static_cast<double>(seconds * timeScale_ / timeStep_);
}

std::optional<std::int64_t> Timeline::frameIndexAt(A_long time, A_u_long scale) const {
  if (scale == 0) return std::nullopt;
  // Floor rather than truncation puts time -1 at step 1001 in frame -1, not frame 0.
  if (scale == timeScale_) return floorDivide(time, timeStep_);
  // Another scale: whole units per frame differ, so go through exact
  // integers of time x timeScale against scale x timeStep.
  const __int128 numerator = static_cast<__int128>(time) * timeScale_;
  const __int128 denominator = static_cast<__int128>(scale) * timeStep_;
  __int128 q = numerator / denominator;
  // The denominator is at least 1, so only a negative numerator needs the step down. In the
  // example, truncation gives 0 and the remainder is non-zero, so the frame is -1.
  if (numerator % denominator != 0 && numerator < 0) --q;
  // The magnitude of q is at most |time| x timeScale, which is below 2^62, so it fits.
  return static_cast<std::int64_t>(q);
}

}  // namespace drelix::host
