// Slider values arrive from the host as doubles and travel to the engine as
// floats, rounded to nearest. A host may hand over any double, and a plain
// cast of one beyond the float range is undefined; IEEE rounding gives an
// infinity there, and so does this.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

namespace drelix {

inline float SliderToFloat(double value) {
  if (std::isnan(value) || std::fabs(value) <= static_cast<double>(FLT_MAX)) {
    return static_cast<float>(value);
  }
  // From halfway between FLT_MAX and 2^128 on, the nearest float is infinity.
  const float huge = std::fabs(value) >= 0x1.ffffffp+127 ? std::numeric_limits<float>::infinity() : FLT_MAX;
  return value < 0 ? -huge : huge;
}

}  // namespace drelix
