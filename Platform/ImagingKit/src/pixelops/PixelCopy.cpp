/*
 * Copies between packed pixel layouts: 3 to 3, 4 to 3 (dropping the fourth byte), 4 to 4 keeping
 * the destination's fourth byte, and 3 to 4 leaving it unwritten. Each of these is one instance of
 * CopyLeadingBytes, which checks the images and then copies the first CopiedBytes of every pixel.
 * CopyPlanarToRgb8 interleaves three one-byte planes that share a step into 3-byte pixels.
 */
#include "ImagingKit/PixelCopy.h"

#include <cstddef>
#include <cstring>

#include "EntryCheck.h"

namespace imagingkit {

namespace {

// Copies the first CopiedBytes of each source pixel into the first CopiedBytes
// of the matching destination pixel; any further destination bytes (alpha)
// are left as they are.
template <int SrcPixelBytes, int DstPixelBytes, int CopiedBytes>
Status CopyLeadingBytes(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                        Size size) {
  // Compile-time guard: the copied prefix must fit inside both pixel sizes.
  static_assert(CopiedBytes <= SrcPixelBytes && CopiedBytes <= DstPixelBytes);
  if (const Status status =
          entry::Check({}, {{src, srcStep, size, SrcPixelBytes}}, {dst, dstStep, size, DstPixelBytes});
      status != StatusOk) {
    return status;
  }
  for (std::ptrdiff_t y = 0; y < size.height; ++y) {
    const std::uint8_t* srcPixel = src + y * static_cast<std::ptrdiff_t>(srcStep);
    std::uint8_t* dstPixel = dst + y * static_cast<std::ptrdiff_t>(dstStep);
    // When neither pixel size has extra bytes, the row is contiguous and one memcpy copies it
    // whole.
    if constexpr (SrcPixelBytes == CopiedBytes && DstPixelBytes == CopiedBytes) {
      std::memcpy(dstPixel, srcPixel, static_cast<std::size_t>(size.width) * CopiedBytes);
    } else {
      for (std::ptrdiff_t x = 0; x < size.width; ++x) {
        std::memcpy(dstPixel, srcPixel, CopiedBytes);
        srcPixel += SrcPixelBytes;
        dstPixel += DstPixelBytes;
      }
    }
  }
  return StatusOk;
}

}  // namespace

Status CopyRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, Size size) {
  return CopyLeadingBytes<3, 3, 3>(src, srcStep, dst, dstStep, size);
}

Status CopyRgbaToRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size size) {
  // Each source pixel's fourth byte is skipped and never read into the destination.
  return CopyLeadingBytes<4, 3, 3>(src, srcStep, dst, dstStep, size);
}

Status CopyRgbKeepAlpha(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                        Size size) {
  return CopyLeadingBytes<4, 4, 3>(src, srcStep, dst, dstStep, size);
}

Status CopyRgb8ToRgba(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                      Size size) {
  // The destination's fourth byte is never written, so it keeps whatever it held before the call.
  return CopyLeadingBytes<3, 4, 3>(src, srcStep, dst, dstStep, size);
}

Status CopyPlanarToRgb8(const std::uint8_t* const planes[3], int srcStep, std::uint8_t* dst,
                        int dstStep, Size size) {
  // The plane array itself is tested before planes[0] to planes[2] are read. entry::Check then
  // checks each plane pointer.
  if (planes == nullptr) return StatusNullPointerError;
  if (const Status status = entry::Check({},
                                          {{planes[0], srcStep, size, 1},
                                           {planes[1], srcStep, size, 1},
                                           {planes[2], srcStep, size, 1}},
                                          {dst, dstStep, size, 3});
      status != StatusOk) {
    return status;
  }
  for (std::ptrdiff_t y = 0; y < size.height; ++y) {
    // All three planes use the single srcStep, so their rows must be laid out alike.
    const std::ptrdiff_t srcOffset = y * srcStep;
    const std::uint8_t* plane0 = planes[0] + srcOffset;
    const std::uint8_t* plane1 = planes[1] + srcOffset;
    const std::uint8_t* plane2 = planes[2] + srcOffset;
    std::uint8_t* dstPixel = dst + y * static_cast<std::ptrdiff_t>(dstStep);
    for (std::ptrdiff_t x = 0; x < size.width; ++x) {
      dstPixel[0] = plane0[x];
      dstPixel[1] = plane1[x];
      dstPixel[2] = plane2[x];
      dstPixel += 3;
    }
  }
  return StatusOk;
}

}  // namespace imagingkit
