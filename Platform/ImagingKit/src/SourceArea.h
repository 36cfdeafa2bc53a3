// Checks that resize and rotation share: the source's size and rectangle,
// and whether a row stride holds a row.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit::sourcearea {

// A size or rectangle side of 0 or less or a negative origin is an error; an
// origin at or beyond the source's size is only a warning, with nothing done.
inline Status CheckSourceArea(Size size, Rect rect) {
  if (size.width <= 0 || size.height <= 0 || rect.width <= 0 || rect.height <= 0 || rect.x < 0 ||
      rect.y < 0) {
    return StatusSizeError;
  }
  if (rect.x >= size.width || rect.y >= size.height) return StatusNoOperation;
  return StatusOk;
}

// A stride that is not positive, or shorter than a row, would make rows
// overlap one another.
inline bool StepHolds(int step, int width, int bytesPerPixel) {
  return step > 0 && static_cast<std::int64_t>(width) * bytesPerPixel <= step;
}

}  // namespace imagingkit::sourcearea
