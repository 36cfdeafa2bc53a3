/*
 * Flips an image in place. The horizontal axis swaps whole rows end for end, while the vertical
 * axis reverses the order of pixels within each row. The vertical flip of 3-byte pixels first
 * tries the widest allowed loop in kReverseRgbVariants. If that loop cannot get its working
 * memory, it writes nothing and the plain loop runs instead.
 */
#include "ImagingKit/Mirror.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "EntryCheck.h"
#include "MirrorVariants.h"

namespace imagingkit {

namespace {

void ReverseRows(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t rowBytes,
                 std::ptrdiff_t height) {
  // The pointers meet in the middle, so an odd height leaves the middle row untouched.
  for (std::ptrdiff_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* topRow = image + top * step;
    std::swap_ranges(topRow, topRow + rowBytes, image + bottom * step);
  }
}

template <int PixelBytes>
void ReversePixelsInRows(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t width,
                         std::ptrdiff_t height) {
  for (std::ptrdiff_t y = 0; y < height; ++y) {
    std::uint8_t* left = image + y * step;
    std::uint8_t* right = left + (width - 1) * PixelBytes;
    // The loop stops when the ends meet or cross, so an odd width leaves the middle pixel in
    // place.
    for (; left < right; left += PixelBytes, right -= PixelBytes) {
      std::uint8_t held[PixelBytes];
      std::memcpy(held, left, PixelBytes);
      std::memcpy(left, right, PixelBytes);
      std::memcpy(right, held, PixelBytes);
    }
  }
}

template <int PixelBytes>
Status Mirror(std::uint8_t* image, int step, Size size, MirrorAxis axis) {
  if (const Status status = entry::Check({}, {}, {image, step, size, PixelBytes}); status != StatusOk) {
    return status;
  }
  switch (axis) {
    case MirrorAxisHorizontal:
      ReverseRows(image, step, static_cast<std::ptrdiff_t>(size.width) * PixelBytes, size.height);
      return StatusOk;
    case MirrorAxisVertical:
      // if constexpr keeps the variant table out of the 1- and 4-byte instances entirely.
      if constexpr (PixelBytes == 3) {
        // The plain loop needs no memory, so it is the one to fall back on.
        if (BestAllowedVariant(mirror::kReverseRgbVariants)(image, step, size.width, size.height)) {
          return StatusOk;
        }
      }
      ReversePixelsInRows<PixelBytes>(image, step, size.width, size.height);
      return StatusOk;
  }
  // An axis value outside the two cases reaches this point after the check and has written
  // nothing.
  return StatusBadArgumentError;
}

}  // namespace

namespace mirror {

// The plain loop needs no memory and always succeeds. It returns true only so that it matches
// ReverseRowsFunction.
bool ReverseRgbPixelsInRows(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t width,
                            std::ptrdiff_t height) {
  ReversePixelsInRows<3>(image, step, width, height);
  return true;
}

}  // namespace mirror

Status MirrorGray8InPlace(std::uint8_t* image, int step, Size size, MirrorAxis axis) {
  return Mirror<1>(image, step, size, axis);
}

Status MirrorRgb8InPlace(std::uint8_t* image, int step, Size size, MirrorAxis axis) {
  return Mirror<3>(image, step, size, axis);
}

Status MirrorRgba8InPlace(std::uint8_t* image, int step, Size size, MirrorAxis axis) {
  return Mirror<4>(image, step, size, axis);
}

}  // namespace imagingkit
