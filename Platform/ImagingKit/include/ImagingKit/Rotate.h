// Rotation of 8-bit pixels of 1, 3 and 4 bytes about a centre.
//
// The angle (degrees) is reduced to [0, 360) as a - trunc(a / 360) * 360, plus
// 360 when negative. A source pixel at x within memory row y goes to
//   x' = x cos a + y sin a + sx,   y' = -x sin a + y cos a + sy,
//   sx = cx - cx cos a - cy sin a, sy = cy - cy cos a + cx sin a,
// so (xCenter, yCenter) stays in place; 0, 90, 180 and 270 use exact sines
// and cosines. Destination coordinates count from dst, the destination
// image's first pixel; dstRect is the part of it that may be written.
//
// At exactly 90, 180 or 270 degrees with whole shifts, pixels are moved
// whole. Otherwise each destination pixel whose position maps back inside the
// source rectangle (pixel centres from its first to its last pixel) is
// interpolated linearly from the 2 x 2 source pixels around that position;
// this needs a source rectangle of at least 2 x 2. With RotateSmoothEdge added
// to the code, the pixels along the slanting sides of the turned outline are
// then blended with their neighbour across it by how much of them the
// outline covers. Pixels outside the outline are not written otherwise.
//
// Refused with nothing written, in this order:
//   a null address                                     StatusNullPointerError
//   a source or rectangle side of 0 or less, or a
//   negative rectangle origin                          StatusSizeError
//   a rectangle origin at or beyond the source size    StatusNoOperation (a warning)
//   a destination rectangle side of 0 or less, or a
//   negative destination origin                        StatusSizeError
//   a step not positive or shorter than a row          StatusStepError
//   source and destination sharing bytes               StatusBadArgumentError
//   an angle or centre that is not a finite number     StatusBadArgumentError
//   a code other than linear, with or without
//   RotateSmoothEdge                                   StatusInterpolationError
//   on the interpolating path, a source rectangle
//   narrower or lower than 2                           StatusSizeError
#pragma once

#include <climits>
#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

// Added to an interpolation code (bit 31): smooth the slanting edges.
constexpr int RotateSmoothEdge = INT_MIN;

Status RotateCenterGray8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                         std::uint8_t* dst, int dstStep, Rect dstRect, double angle,
                         double xCenter, double yCenter, int interpolation);
Status RotateCenterRgb8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                        std::uint8_t* dst, int dstStep, Rect dstRect, double angle,
                        double xCenter, double yCenter, int interpolation);
Status RotateCenterRgba8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                         std::uint8_t* dst, int dstStep, Rect dstRect, double angle,
                         double xCenter, double yCenter, int interpolation);

}  // namespace imagingkit
