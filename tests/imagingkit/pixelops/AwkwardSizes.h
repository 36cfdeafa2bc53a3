// Image sizes for the pixel operation tests.
#pragma once

#include <vector>

#include "ImagingKit/Types.h"

// Sizes that catch edge handling: single rows and columns, odd sides, and
// sides on either side of the transpose tile.
inline const std::vector<imagingkit::Size>& AwkwardSizes() {
  static const std::vector<imagingkit::Size> sizes = {
      {1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 3}, {3, 5}, {31, 33}, {32, 32}, {33, 64}, {65, 97}, {100, 3},
  };
  return sizes;
}
