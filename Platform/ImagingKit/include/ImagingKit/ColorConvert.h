// Colour to gray conversion of 8-bit pixels.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

// One gray byte per 4-byte pixel:
//   (1225 * red + 2404 * green + 467 * blue + 256) >> 12
// in unsigned 32-bit arithmetic. The weights sum to 4096, so equal red, green
// and blue g give g exactly. rgbBytes names the bytes (0..3) of a pixel that
// hold red, green and blue: {0, 1, 2} for red-first pixels, {2, 1, 0} for
// blue-first ones; the remaining byte is ignored.
//
// A null address or rgbBytes, a side of 0 or less, a step that is not
// positive or shorter than a row, overlapping buffers, or a byte index
// outside 0..3 is refused with nothing written.
Status RgbaToGray8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                   Size size, const int rgbBytes[3]);

}  // namespace imagingkit
