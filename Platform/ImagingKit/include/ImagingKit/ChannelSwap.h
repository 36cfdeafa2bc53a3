// Channel reordering of 8-bit pixels: byte c of a result pixel is byte
// order[c] of the pixel it comes from, so {2, 1, 0} exchanges bytes 0 and 2.
// An index may repeat.
//
// A null address or order, a side of 0 or less, a step that is not positive or
// shorter than a row, overlapping source and destination, or an order index
// outside the pixel is refused with nothing written.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

// 3-byte pixels, source to destination; each order index in 0..2.
Status SwapChannelsRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                        Size size, const int order[3]);

// 4-byte pixels in place; each order index in 0..3.
Status SwapChannelsRgba8InPlace(std::uint8_t* image, int step, Size size, const int order[4]);

}  // namespace imagingkit
