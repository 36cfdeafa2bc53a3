// Resizing by a factor on each axis, for 8-bit pixels of 1, 3 and 4 bytes and
// 32-bit float pixels of 1, 3 and 4 floats (floats are read and written as
// bytes of the buffers, steps in bytes).
//
// Arguments: src is the source image's first pixel, srcSize its whole size,
// srcStep its row stride; srcRect the part of it to resample (x, y within the
// image; the part beyond the image is ignored). dst is the first pixel of the
// destination area, dstStep its row stride and dstRoiSize its size.
//
// Refused with nothing written, in this order:
//   a null address                                     StatusNullPointerError
//   a source or rectangle side of 0 or less, or a
//   negative rectangle origin                          StatusSizeError
//   a rectangle origin at or beyond the source size    StatusNoOperation (a warning)
//   a destination side of 0 or less                    StatusSizeError
//   a factor that is not a finite number above 0       StatusBadArgumentError
//   a step not positive or shorter than a row          StatusStepError
//   source and destination sharing bytes               StatusBadArgumentError
//   an interpolation code not supported                StatusInterpolationError
//   a written area of 0 columns or rows                StatusSizeError
//   working memory that cannot be had                  StatusMemAllocError
//
// Codes: InterpolationSuper with both factors at most 1 averages areas; with a
// factor above 1 it is refused. Every other code is resampled at
// point positions, and small sources fall back: a side (of the whole source)
// below 8 turns Lanczos into cubic, below 4 cubic into linear, below 2 every
// code into nearest neighbour.
//
// Written area: dstRoiSize, cut to trunc(factor * rectangle side + 1e-7)
// columns and rows where that is smaller (a count of 0 becomes 1 when
// factor * side + 1e-7 is at least 0.5). Nothing outside it is written.
//
// Positions: nearest neighbour reads column trunc((i + 0.5) / factor + 1e-7);
// the interpolating codes sample at i * (n - 1) / (factor * n - 1), or at 0
// when factor * n is at most 1, so the first column of each side lands on
// the first source column. Pixels beyond the source edge repeat the edge.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"

namespace imagingkit {

enum Interpolation : int {
  InterpolationNearest = 1,
  InterpolationLinear = 2,
  InterpolationCubic = 4,
  InterpolationSuper = 8,
  InterpolationLanczos = 16,
};

Status ResizeGray8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                   std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                   double yFactor, int interpolation);
Status ResizeRgb8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                  std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                  double yFactor, int interpolation);
Status ResizeRgba8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                   std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                   double yFactor, int interpolation);
Status ResizeGray32f(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                     std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                     double yFactor, int interpolation);
Status ResizeRgb32f(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                    std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                    double yFactor, int interpolation);
Status ResizeRgba32f(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                     std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                     double yFactor, int interpolation);

}  // namespace imagingkit
