/*
 * Transposes an image: source pixel (x, y) becomes destination pixel (y, x), so the destination
 * size is the source size with width and height swapped. The work runs over 32 by 32 tiles of the
 * source, with clipped tiles at the right and bottom edges.
 */
#include "ImagingKit/Transpose.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "EntryCheck.h"

namespace imagingkit {

namespace {

// Tiles keep both the rows read and the rows written in cache: a plain
// row-by-row walk strides through a whole destination column per source row.
constexpr std::ptrdiff_t kTile = 32;

template <int PixelBytes>
void TransposeTiled(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst,
                    std::ptrdiff_t dstStep, std::ptrdiff_t width, std::ptrdiff_t height) {
  for (std::ptrdiff_t tileY = 0; tileY < height; tileY += kTile) {
    // The last tile row is cut to the image, so sizes that are not multiples of 32 are handled.
    const std::ptrdiff_t yEnd = std::min(tileY + kTile, height);
    for (std::ptrdiff_t tileX = 0; tileX < width; tileX += kTile) {
      const std::ptrdiff_t xEnd = std::min(tileX + kTile, width);
      for (std::ptrdiff_t y = tileY; y < yEnd; ++y) {
        const std::uint8_t* srcPixel = src + y * srcStep + tileX * PixelBytes;
        // Source row y becomes destination column y. The tile's first column, tileX, becomes
        // destination row tileX.
        std::uint8_t* dstPixel = dst + tileX * dstStep + y * PixelBytes;
        for (std::ptrdiff_t x = tileX; x < xEnd; ++x) {
          std::memcpy(dstPixel, srcPixel, PixelBytes);
          srcPixel += PixelBytes;
          // Each step along the source row moves down one destination row.
          dstPixel += dstStep;
        }
      }
    }
  }
}

template <int PixelBytes>
Status Transpose(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                 Size srcSize) {
  // The destination is checked at the swapped size. Example: a 100 by 40 source needs a 40 by 100
  // destination.
  if (const Status status = entry::Check({},
                                          {{src, srcStep, srcSize, PixelBytes}},
                                          {dst, dstStep, Size{srcSize.height, srcSize.width}, PixelBytes});
      status != StatusOk) {
    return status;
  }
  TransposeTiled<PixelBytes>(src, srcStep, dst, dstStep, srcSize.width, srcSize.height);
  return StatusOk;
}

}  // namespace

Status TransposeGray8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size srcSize) {
  return Transpose<1>(src, srcStep, dst, dstStep, srcSize);
}

Status TransposeRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                     Size srcSize) {
  return Transpose<3>(src, srcStep, dst, dstStep, srcSize);
}

Status TransposeRgba8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size srcSize) {
  return Transpose<4>(src, srcStep, dst, dstStep, srcSize);
}

}  // namespace imagingkit
