/*
 * Converts each 4-byte pixel to one gray byte by a fixed-point weighted sum of three of its bytes.
 * The caller chooses which byte positions play red, green and blue.
 */
#include "ImagingKit/ColorConvert.h"

#include <cstddef>

#include "EntryCheck.h"

namespace imagingkit {

namespace {

// The three weights sum to 4096, which is 1 << kWeightShift. White therefore stays white: (255 *
// 4096 + 256) >> 12 is 255.
constexpr std::uint32_t kRedWeight = 1225;
constexpr std::uint32_t kGreenWeight = 2404;
constexpr std::uint32_t kBlueWeight = 467;
constexpr std::uint32_t kRounding = 256;
constexpr int kWeightShift = 12;

bool ByteIndicesFit(const int rgbBytes[3]) {
  for (int c = 0; c < 3; ++c) {
    // A position may be any of the pixel's 4 bytes, and repeats are allowed.
    if (rgbBytes[c] < 0 || rgbBytes[c] > 3) return false;
  }
  return true;
}

}  // namespace

Status RgbaToGray8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                   Size size, const int rgbBytes[3]) {
  if (const Status status = entry::Check({rgbBytes}, {{src, srcStep, size, 4}}, {dst, dstStep, size, 1});
      status != StatusOk) {
    return status;
  }
  if (!ByteIndicesFit(rgbBytes)) return StatusChannelOrderError;
  const int redByte = rgbBytes[0];
  const int greenByte = rgbBytes[1];
  const int blueByte = rgbBytes[2];
  for (std::ptrdiff_t y = 0; y < size.height; ++y) {
    const std::uint8_t* srcPixel = src + y * static_cast<std::ptrdiff_t>(srcStep);
    std::uint8_t* dstRow = dst + y * static_cast<std::ptrdiff_t>(dstStep);
    for (std::ptrdiff_t x = 0; x < size.width; ++x) {
      // The largest possible sum is 255 * 4096 + 256, which fits easily in 32 bits.
      const std::uint32_t weighted = kRedWeight * srcPixel[redByte] +
                                     kGreenWeight * srcPixel[greenByte] +
                                     kBlueWeight * srcPixel[blueByte] + kRounding;
      dstRow[x] = static_cast<std::uint8_t>(weighted >> kWeightShift);
      srcPixel += 4;
    }
  }
  return StatusOk;
}

}  // namespace imagingkit
