// Scaled and rotated copies of an image: dst is rebuilt in the source's layout
// and size first, then one kit operation, chosen by the layout, fills it.
// Whatever the kit refuses leaves dst as allocated.
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>

#include "ImagingKit/Resize.h"
#include "ImagingKit/Rotate.h"
#include "IppiImage.h"

namespace {

using imagingkit::Rect;
using imagingkit::Size;
using imagingkit::Status;

using KitResize = Status (*)(const std::uint8_t*, Size, int, Rect, std::uint8_t*, int, Size,
                             double, double, int);
using KitRotate = Status (*)(const std::uint8_t*, Size, int, Rect, std::uint8_t*, int, Rect,
                             double, double, double, int);

KitResize KitResizeFor(std::int32_t layout) {
  switch (layout) {
    case Gray8: return imagingkit::ResizeGray8;
    case Rgb8: return imagingkit::ResizeRgb8;
    case Rgba8: return imagingkit::ResizeRgba8;
    case Gray32f: return imagingkit::ResizeGray32f;
    case Rgb32f: return imagingkit::ResizeRgb32f;
    case Rgba32f: return imagingkit::ResizeRgba32f;
    default: return nullptr;
  }
}

// Float layouts have no rotation.
KitRotate KitRotateFor(std::int32_t layout) {
  switch (layout) {
    case Gray8: return imagingkit::RotateCenterGray8;
    case Rgb8: return imagingkit::RotateCenterRgb8;
    case Rgba8: return imagingkit::RotateCenterRgba8;
    default: return nullptr;
  }
}

constexpr int kRotateInterpolation = imagingkit::RotateSmoothEdge | imagingkit::InterpolationLinear;

// Nearest integer, a half to the even neighbour, whatever the rounding mode.
double RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1.0;
  if (fraction == 0.5) return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
  return below;
}

// One side of the resized image. With truncation the factor is nudged down
// before the floor, so an exact product loses a pixel; otherwise the product
// is rounded. False when the size is negative, not a number or beyond an int.
bool ResizedSide(double factor, int sourceSide, bool truncate, int* side) {
  double size;
  if (truncate) {
    const double nudged = factor - 2e-16;
    size = std::floor(nudged * sourceSide);
  } else {
    size = RoundHalfEven(factor * sourceSide);
  }
  if (!(size >= 0.0 && size <= INT_MAX)) return false;
  *side = static_cast<int>(size);
  return true;
}

Size KitSize(const ImageSize& size) { return Size{size.width, size.height}; }

// dst becomes a fresh width x height image of the layout. A size the image
// cannot take leaves it empty (0 x 0) in that layout, with the refusal as the
// status.
Status Rebuild(TIppiImage* dst, std::int32_t layout, int width, int height) {
  dst->FreeData();
  dst->layout = layout;
  try {
    dst->Allocate(width, height);
    return imagingkit::StatusOk;
  } catch (const std::length_error&) {
    dst->Allocate(0, 0);
    return imagingkit::StatusSizeError;
  } catch (const std::bad_alloc&) {
    dst->Allocate(0, 0);
    return imagingkit::StatusMemAllocError;
  }
}

// The centre is a pixel index within a row and a memory row.
Status TurnInto(const TIppiImage& src, TIppiImage* dst, double angle, double centerX,
                double centerRow) {
  if (dst == nullptr) return imagingkit::StatusNullPointerError;
  if (dst == &src) {
    // dst's buffer goes before the source is read: turn a copy instead.
    TIppiImage source(src.layout);
    try {
      source.Assign(src);
    } catch (const std::bad_alloc&) {
      return imagingkit::StatusMemAllocError;
    }
    return TurnInto(source, dst, angle, centerX, centerRow);
  }
  if (const Status status = Rebuild(dst, src.layout, src.width, src.height);
      status != imagingkit::StatusOk) {
    return status;
  }
  const KitRotate rotate = KitRotateFor(src.layout);
  if (rotate == nullptr) return imagingkit::StatusNoOperation;
  const Rect whole{0, 0, src.width, src.height};
  return rotate(src.data, KitSize(src.roiSize), src.step, whole, dst->data, dst->step, whole,
                angle, centerX, centerRow, kRotateInterpolation);
}

}  // namespace

int TIppiImage::Resize(TIppiImage* dst, double factor, int /*unused*/, int interpolation) const {
  if (dst == nullptr) return imagingkit::StatusNullPointerError;
  if (dst == this) {
    // dst's buffer goes before the source is read: resize a copy instead.
    TIppiImage source(layout);
    try {
      source.Assign(*this);
    } catch (const std::bad_alloc&) {
      return imagingkit::StatusMemAllocError;
    }
    return source.Resize(dst, factor, 0, interpolation);
  }
  int dstWidth = 0;
  int dstHeight = 0;
  if (!ResizedSide(factor, width, dst->truncateOnResize, &dstWidth) ||
      !ResizedSide(factor, height, dst->truncateOnResize, &dstHeight)) {
    Rebuild(dst, layout, 0, 0);
    return imagingkit::StatusSizeError;
  }
  if (const Status status = Rebuild(dst, layout, dstWidth, dstHeight);
      status != imagingkit::StatusOk) {
    return status;
  }
  const KitResize resize = KitResizeFor(layout);
  if (resize == nullptr) return imagingkit::StatusNoOperation;
  return resize(data, KitSize(roiSize), step, Rect{0, 0, width, height}, dst->data, dst->step,
                KitSize(dst->roiSize), factor, factor, interpolation);
}

int TIppiImage::Rotate(TIppiImage* dst, double angle) const {
  return TurnInto(*this, dst, angle, width / 2, height / 2);
}

int TIppiImage::RotateAround(TIppiImage* dst, double angle, double centerX, double centerY) const {
  // centerY counts region rows, from the last memory row up.
  return TurnInto(*this, dst, angle, centerX, static_cast<double>(height - 1) - centerY);
}
