// Entry points of the resize: argument checks in their fixed order, the route
// by interpolation code, the small-source fall-backs and the written area;
// the typed loops do the pixel work.
#include "ImagingKit/Resize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "EntryCheck.h"
#include "ResizeCoefficients.h"
#include "ResizeConvolve.h"
#include "ResizeFilters.h"
#include "ResizeNearest.h"
#include "ResizeSamples.h"

namespace imagingkit {

namespace {

using resize::PixelFormat;
using resize::SampleKind;

// srcSize is the whole source plane, srcRect the part read from it, and dstRoiSize the area
// available at dst. The factors map source pixels to output pixels per axis.
struct ResizeCall {
  const std::uint8_t* src;
  Size srcSize;
  int srcStep;
  Rect srcRect;
  std::uint8_t* dst;
  int dstStep;
  Size dstRoiSize;
  double xFactor;
  double yFactor;
  int interpolation;
};

// NaN and infinities are refused by the isfinite test, and zero or negative factors by the
// comparison.
bool FactorUsable(double factor) { return factor > 0.0 && std::isfinite(factor); }

// Columns (or rows) written: the area handed in, cut to what the factor
// makes of the source side. 0 when the call is to be refused.
int WrittenCount(double factor, int sourceSide, int areaSide) {
  // The small addition lets products that land just under a whole number count as that number.
  // Example: factor 0.5 on 101 columns gives 50.5, which writes 50 columns, or 40 if the area
  // handed in is only 40 wide.
  const double scaled = factor * sourceSide + 1e-7;
  // Compared before converting: scaled may exceed any int.
  if (scaled >= areaSide) return areaSide;
  const int count = static_cast<int>(scaled);
  if (count > 0) return count;
  // Below one column, half a column or more rounds up to 1. Example: 0.3 * 2 = 0.6 gives 1, while
  // 0.2 * 2 = 0.4 gives 0 and the call is refused.
  return scaled >= 0.5 ? 1 : 0;
}

// Small sources cannot feed a wide filter: judged on the whole source, the
// filter narrows step by step down to nearest neighbour.
int FallBackForSmallSource(int interpolation, Size srcSize) {
  // This is judged on the whole source plane, not srcRect. Example: a smallest side of 5 turns
  // Lanczos into cubic and stops there; 3 goes on to linear; 1 turns any filter into nearest.
  const int side = std::min(srcSize.width, srcSize.height);
  if (interpolation == InterpolationLanczos && side < 8) interpolation = InterpolationCubic;
  if (interpolation == InterpolationCubic && side < 4) interpolation = InterpolationLinear;
  if (side < 2) interpolation = InterpolationNearest;
  return interpolation;
}

Status CheckCall(const ResizeCall& call, int bytesPerPixel) {
  // Unusable factors become the final argument of the shared check rather than a separate test.
  const bool factorsUsable = FactorUsable(call.xFactor) && FactorUsable(call.yFactor);
  return entry::Check({},
                       {{call.src, call.srcStep, call.srcSize, bytesPerPixel}},
                       {call.dst, call.dstStep, call.dstRoiSize, bytesPerPixel},
                       {call.srcRect, true},
                       {},
                       factorsUsable ? StatusOk : StatusBadArgumentError);
}

Status Resample(const ResizeCall& call, PixelFormat format) {
  const int bytesPerPixel = format.bytesPerPixel();
  if (const Status refused = CheckCall(call, bytesPerPixel); refused != StatusOk) return refused;

  // The read area is srcRect as cut by entry::PartOnPlane against the source size. Its width and
  // height are the counts the coefficient tables are built for.
  const Rect area = entry::PartOnPlane(call.srcRect, call.srcSize);
  const int columns = area.width;
  const int rows = area.height;
  // The origin is offset by srcRect's own x and y, in bytes per pixel.
  const std::uint8_t* origin = call.src +
                               static_cast<std::ptrdiff_t>(call.srcRect.y) * call.srcStep +
                               static_cast<std::ptrdiff_t>(call.srcRect.x) * bytesPerPixel;

  // Super averages areas only when neither factor enlarges. Super with an enlarging factor fails
  // the code test below and returns StatusInterpolationError.
  const bool averageAreas =
      call.interpolation == InterpolationSuper && call.xFactor <= 1.0 && call.yFactor <= 1.0;
  int interpolation = call.interpolation;
  if (!averageAreas) {
    if (interpolation != InterpolationNearest && interpolation != InterpolationLinear &&
        interpolation != InterpolationCubic && interpolation != InterpolationLanczos) {
      return StatusInterpolationError;
    }
    // Fall-backs apply only to the four filter codes, never to area averaging.
    interpolation = FallBackForSmallSource(interpolation, call.srcSize);
  }

  const int outColumns = WrittenCount(call.xFactor, columns, call.dstRoiSize.width);
  const int outRows = WrittenCount(call.yFactor, rows, call.dstRoiSize.height);
  // A zero count on either axis refuses the call before any table is built.
  if (outColumns == 0 || outRows == 0) return StatusSizeError;

  // Memory failures while building the coefficient tables or convolving are turned into
  // StatusMemAllocError, per the comment below, before any pixel is written.
  try {
    if (averageAreas) {
      resize::ConvolveSeparable(format, origin, call.srcStep, call.dst, call.dstStep,
                                resize::AreaCoefficients(call.xFactor, columns, outColumns),
                                resize::AreaCoefficients(call.yFactor, rows, outRows));
    } else if (interpolation == InterpolationNearest) {
      resize::GatherNearest(bytesPerPixel, origin, call.srcStep, call.dst, call.dstStep,
                            resize::NearestIndices(call.xFactor, columns, outColumns),
                            resize::NearestIndices(call.yFactor, rows, outRows));
    } else {
      // After the fall-back this code is linear, cubic or Lanczos, the only codes that reach this
      // line.
      const resize::ResampleFilter& filter = *resize::FilterForCode(interpolation);
      resize::ConvolveSeparable(
          format, origin, call.srcStep, call.dst, call.dstStep,
          resize::InterpolationCoefficients(filter, call.xFactor, columns, outColumns),
          resize::InterpolationCoefficients(filter, call.yFactor, rows, outRows));
    }
  } catch (const std::bad_alloc&) {
    // Working memory is taken before the first pixel is written.
    return StatusMemAllocError;
  } catch (const std::length_error&) {
    // A length_error is reported the same way as a failed allocation.
    return StatusMemAllocError;
  }
  return StatusOk;
}

// A format pairs a sample kind with a channel count. The byte and float forms share every path
// above.
constexpr PixelFormat kGray8{SampleKind::Byte, 1};
constexpr PixelFormat kRgb8{SampleKind::Byte, 3};
constexpr PixelFormat kRgba8{SampleKind::Byte, 4};
constexpr PixelFormat kGray32f{SampleKind::Float, 1};
constexpr PixelFormat kRgb32f{SampleKind::Float, 3};
constexpr PixelFormat kRgba32f{SampleKind::Float, 4};

}  // namespace

Status ResizeGray8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                   std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                   double yFactor, int interpolation) {
  // The braces fill ResizeCall in field order, so reordering its fields changes what each entry
  // point passes.
  return Resample({src, srcSize, srcStep, srcRect, dst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation},
                  kGray8);
}

Status ResizeRgb8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                  std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                  double yFactor, int interpolation) {
  return Resample({src, srcSize, srcStep, srcRect, dst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation},
                  kRgb8);
}

Status ResizeRgba8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                   std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                   double yFactor, int interpolation) {
  return Resample({src, srcSize, srcStep, srcRect, dst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation},
                  kRgba8);
}

Status ResizeGray32f(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                     std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                     double yFactor, int interpolation) {
  return Resample({src, srcSize, srcStep, srcRect, dst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation},
                  kGray32f);
}

Status ResizeRgb32f(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                    std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                    double yFactor, int interpolation) {
  return Resample({src, srcSize, srcStep, srcRect, dst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation},
                  kRgb32f);
}

Status ResizeRgba32f(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                     std::uint8_t* dst, int dstStep, Size dstRoiSize, double xFactor,
                     double yFactor, int interpolation) {
  return Resample({src, srcSize, srcStep, srcRect, dst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation},
                  kRgba32f);
}

}  // namespace imagingkit
