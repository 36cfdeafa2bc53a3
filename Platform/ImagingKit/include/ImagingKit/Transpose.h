// Transpose of 8-bit pixels of 1, 3 or 4 bytes: destination row i, pixel j is
// source row j, pixel i.
//
// srcSize is the source's size (w, h); the destination receives w rows of h
// pixels. Source and destination must not overlap. A null address, a side of
// 0 or less, or a step that is not positive or shorter than a row is refused
// with nothing written.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

Status TransposeGray8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size srcSize);
Status TransposeRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                     Size srcSize);
Status TransposeRgba8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size srcSize);

}  // namespace imagingkit
