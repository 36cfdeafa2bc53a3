// Per-axis sampling of the resize, computed once per call: for every
// destination column (or row), the source pixels it reads and their weights.
// Indices count from the first pixel of the source rectangle and always lie
// within 0..n-1; taps beyond the source edge are folded onto the edge pixel.
#pragma once

#include <cstddef>
#include <vector>

#include "ResizeFilters.h"

namespace imagingkit::resize {

struct AxisCoefficients {
  std::vector<int> first;           // first source index per destination index
  std::vector<int> count;           // source pixels read per destination index
  std::vector<std::size_t> offset;  // where its weights start in `weights`
  std::vector<double> weights;      // normalised to a sum of 1
  int maxCount = 0;

  int length() const { return static_cast<int>(first.size()); }
};

// Point sampling with a filter at i * (n - 1) / (factor * n - 1), or at 0 when
// factor * n is at most 1.
AxisCoefficients InterpolationCoefficients(const ResampleFilter& filter, double factor, int n,
                                           int outLength);

// Destination pixel i covers source span [i / factor, (i + 1) / factor), cut
// at the source edge; each source pixel weighs by its overlap with that span.
AxisCoefficients AreaCoefficients(double factor, int n, int outLength);

}  // namespace imagingkit::resize
