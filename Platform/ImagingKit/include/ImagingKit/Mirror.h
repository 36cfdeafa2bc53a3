// In-place mirror of 8-bit pixels of 1, 3 or 4 bytes about one axis.
//
// A null address, a side of 0 or less, a step that is not positive or shorter
// than a row, or an axis other than the two below is refused with nothing
// written.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

enum MirrorAxis : int {
  // About the horizontal axis: row i and row height - 1 - i change places.
  MirrorAxisHorizontal = 0,
  // About the vertical axis: in every row pixel j and pixel width - 1 - j
  // change places.
  MirrorAxisVertical = 1,
};

Status MirrorGray8InPlace(std::uint8_t* image, int step, Size size, MirrorAxis axis);
Status MirrorRgb8InPlace(std::uint8_t* image, int step, Size size, MirrorAxis axis);
Status MirrorRgba8InPlace(std::uint8_t* image, int step, Size size, MirrorAxis axis);

}  // namespace imagingkit
