// The interpolating filters of the resize, one row per interpolation code:
// a kernel and the distance from the sample position beyond which it is 0.
#pragma once

namespace imagingkit::resize {

struct ResampleFilter {
  double (*kernel)(double distance);
  int support;  // taps on each side of the sample position
};

// The filter for InterpolationLinear, InterpolationCubic or
// InterpolationLanczos; nullptr for any other code.
const ResampleFilter* FilterForCode(int interpolation);

}  // namespace imagingkit::resize
