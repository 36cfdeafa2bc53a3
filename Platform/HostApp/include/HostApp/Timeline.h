#pragma once

#include <cstdint>
#include <optional>

#include "HostSdk/HostTypes.h"

namespace drelix::host {

// Host time of a clip, counted the way the host counts it: timeScale units
// per second, one frame every timeStep units, frame i at i x timeStep, the
// clip lasting frameCount x timeStep.
class Timeline {
 public:
  // Refuses a frame count, scale or step below 1, or a clip too long for
  // its duration to fit the host's 32-bit time. Frames carry the numbers of
  // their files, from `firstNumber` up; host time counts from the first.
  Timeline(int frameCount, A_u_long timeScale, A_long timeStep, int firstNumber = 0);

  int frameCount() const { return frameCount_; }
  int firstNumber() const { return firstNumber_; }
  // The number people know frame `index` by.
  std::int64_t numberOf(std::int64_t index) const { return index + firstNumber_; }
  A_u_long timeScale() const { return timeScale_; }
  A_long timeStep() const { return timeStep_; }

  A_long timeOfFrame(int frame) const;
  A_long totalTime() const { return static_cast<A_long>(frameCount_) * timeStep_; }

  // Position in frames (whole frames plus a fraction) of a time given in
  // `scale` units per second; nothing when scale is 0.
  std::optional<double> framePosition(A_long time, A_u_long scale) const;

  // Index of the frame showing at that time (the one that began at or
  // before it), or nothing when scale is 0. May lie outside the clip.
  std::optional<std::int64_t> frameIndexAt(A_long time, A_u_long scale) const;

 private:
  int frameCount_;
  A_u_long timeScale_;
  A_long timeStep_;
  int firstNumber_;
};

}  // namespace drelix::host
