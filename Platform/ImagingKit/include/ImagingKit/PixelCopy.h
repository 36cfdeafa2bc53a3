// Copies between 8-bit pixels of 1, 3 and 4 bytes, region of size pixels.
//
// Source and destination must not overlap. A null address, a side of 0 or
// less, a step that is not positive or shorter than a row, or overlapping
// buffers are refused with nothing written.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

// 3-byte pixels to 3-byte pixels.
Status CopyRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, Size size);

// Bytes 0 to 2 of 4-byte pixels into 3-byte pixels; byte 3 is dropped.
Status CopyRgbaToRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size size);

// Bytes 0 to 2 of 4-byte pixels into 4-byte pixels; the destination keeps its
// byte 3.
Status CopyRgbKeepAlpha(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                        Size size);

// 3-byte pixels into bytes 0 to 2 of 4-byte pixels; the destination keeps its
// byte 3.
Status CopyRgb8ToRgba(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size size);

// Three 1-byte planes, all read with srcStep, into 3-byte pixels: byte c of
// destination pixel j is pixel j of plane c. The planes may be one and the
// same buffer.
Status CopyPlanarToRgb8(const std::uint8_t* const planes[3], int srcStep, std::uint8_t* dst,
                        int dstStep, Size size);

}  // namespace imagingkit
