// Turns the effect's parameter values into the values every blend uses.
#pragma once

#include <cstdint>

namespace drelix {

struct BlendValues {
  float trailWeight;
  float zoomFactor;
  float zoomCenterX;
  float zoomCenterY;
};

// Each value is formed in double precision from the float inputs and stored in
// single precision; the centre arrives as 16.16 fixed point held in floats.
BlendValues DeriveBlendValues(float intensity, float zoomIntensity, float centerXFixed,
                              float centerYFixed);

// The number of trail frames beyond the current one for a trail weight: the
// most blends after which the oldest frame still weighs at least 1/256,
// capped at 100. Negative for weights outside 0..1, -2147483648 for NaN.
std::int32_t DeriveTrailCount(float trailWeight);

}  // namespace drelix
