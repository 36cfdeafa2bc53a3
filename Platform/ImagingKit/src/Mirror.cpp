#include "ImagingKit/Mirror.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "ImagingKit/SimdLevel.h"
#include "PlaneChecks.h"

namespace imagingkit {

namespace {

void ReverseRows(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t rowBytes,
                 std::ptrdiff_t height) {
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
    for (; left < right; left += PixelBytes, right -= PixelBytes) {
      std::uint8_t held[PixelBytes];
      std::memcpy(held, left, PixelBytes);
      std::memcpy(left, right, PixelBytes);
      std::memcpy(right, held, PixelBytes);
    }
  }
}

// The processor's feature is looked up once; the kit's SIMD cap is read on
// every call.
bool UseSsse3() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported && SimdLevelAllowed(SimdLevel::Ssse3);
}

// 3-byte pixels do not fall on vector boundaries, so reversing them in place
// from both ends would need two shuffles per vector. Each row is copied aside
// instead and written back front to back from the copy: every 16-byte store
// carries 5 whole pixels, reversed by one shuffle of a 16-byte load, and its
// 16th byte is overwritten by the next store. Bytes are only moved, so the
// result is the plain loop's.
// Returns false, having written nothing, when the copy cannot be had.
__attribute__((target("ssse3"))) bool ReverseRgbPixelsInRowsSsse3(std::uint8_t* image,
                                                                  std::ptrdiff_t step,
                                                                  std::ptrdiff_t width,
                                                                  std::ptrdiff_t height) {
  const std::ptrdiff_t rowBytes = width * 3;
  // One spare byte past the row: the load for the pixels ending the row
  // reads one byte beyond them.
  const std::unique_ptr<std::uint8_t[]> held(
      new (std::nothrow) std::uint8_t[static_cast<std::size_t>(rowBytes) + 16]);
  if (!held) return false;
  std::uint8_t* const copy = held.get();
  std::memset(copy + rowBytes, 0, 16);
  // Output byte j of 5 pixels takes load byte (4 - j / 3) * 3 + j % 3.
  const __m128i reverse5 = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1);
  for (std::ptrdiff_t y = 0; y < height; ++y) {
    std::uint8_t* row = image + y * step;
    std::memcpy(copy, row, static_cast<std::size_t>(rowBytes));
    std::ptrdiff_t x = 0;
    // The store for pixels x..x+4 writes the first byte of pixel x + 5, which
    // must lie within the row.
    for (; x + 6 <= width; x += 5) {
      const __m128i five = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(copy + (width - 5 - x) * 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x * 3), _mm_shuffle_epi8(five, reverse5));
    }
    for (; x < width; ++x) std::memcpy(row + x * 3, copy + (width - 1 - x) * 3, 3);
  }
  return true;
}

template <int PixelBytes>
Status Mirror(std::uint8_t* image, int step, Size size, MirrorAxis axis) {
  if (const Status status = planecheck::CheckInPlace({image, step, size, PixelBytes});
      status != StatusOk) {
    return status;
  }
  switch (axis) {
    case MirrorAxisHorizontal:
      ReverseRows(image, step, static_cast<std::ptrdiff_t>(size.width) * PixelBytes, size.height);
      return StatusOk;
    case MirrorAxisVertical:
      if constexpr (PixelBytes == 3) {
        if (UseSsse3() && ReverseRgbPixelsInRowsSsse3(image, step, size.width, size.height)) {
          return StatusOk;
        }
      }
      ReversePixelsInRows<PixelBytes>(image, step, size.width, size.height);
      return StatusOk;
  }
  return StatusBadArgumentError;
}

}  // namespace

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
