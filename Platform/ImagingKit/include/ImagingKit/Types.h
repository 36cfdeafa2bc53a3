// Shared records and status codes of the imaging kit.
#pragma once

#include <cstdint>

namespace imagingkit {

// A size is width then height, in pixels.
struct Size {
  int width;
  int height;
};

// A rectangle: x is the pixel index within a memory row, y the memory row of
// its first pixel.
struct Rect {
  int x;
  int y;
  int width;
  int height;
};

// 0 is success, negative values are errors (nothing written), positive values
// are warnings.
enum Status : int {
  StatusOk = 0,
  StatusNoOperation = 1,       // warning: a rectangle outside the source
  StatusSizeError = -6,        // a size component not positive, or too small
  StatusNullPointerError = -8,
  StatusMemAllocError = -9,    // working memory that could not be had
  StatusBadArgumentError = -5, // an argument out of its range (a border, a factor)
  StatusStepError = -14,       // a row stride not positive
  StatusInterpolationError = -22,
  StatusChannelOrderError = -60,
};

}  // namespace imagingkit
