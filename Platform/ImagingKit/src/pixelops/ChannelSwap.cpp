/*
 * Rearranges the channels of 3- or 4-byte pixels by an order table: output channel c takes input
 * channel order[c]. The 3-byte form copies to a separate destination, while the 4-byte form works
 * in place. Each entry point runs the entry check, then the order range test, then calls the
 * widest allowed loop in kReorderVariants.
 */
#include "ImagingKit/ChannelSwap.h"

#include <cstddef>
#include <cstring>

#include "ChannelSwapVariants.h"
#include "EntryCheck.h"

namespace imagingkit {

namespace channelswap {

template <int PixelBytes>
void Reorder(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst, std::ptrdiff_t dstStep, Size size,
             const int* order) {
  for (std::ptrdiff_t y = 0; y < size.height; ++y) {
    const std::uint8_t* srcPixel = src + y * srcStep;
    std::uint8_t* dstPixel = dst + y * dstStep;
    for (std::ptrdiff_t x = 0; x < size.width; ++x) {
      // The whole pixel is held first so the in-place form works. Example: with order {2,1,0},
      // writing byte 0 would otherwise destroy the value that byte 2 still needs to read.
      std::uint8_t old[PixelBytes];
      std::memcpy(old, srcPixel, PixelBytes);
      for (int c = 0; c < PixelBytes; ++c) dstPixel[c] = old[order[c]];
      srcPixel += PixelBytes;
      dstPixel += PixelBytes;
    }
  }
}

// These explicit instantiations give the Avx2 file and the tests the plain loop, which is only
// declared in the variants header.
template void Reorder<3>(const std::uint8_t*, std::ptrdiff_t, std::uint8_t*, std::ptrdiff_t, Size, const int*);
template void Reorder<4>(const std::uint8_t*, std::ptrdiff_t, std::uint8_t*, std::ptrdiff_t, Size, const int*);

}  // namespace channelswap

namespace {

template <int PixelBytes>
bool OrderFits(const int order[PixelBytes]) {
  for (int c = 0; c < PixelBytes; ++c) {
    // Only the range is checked, so repeats pass. Example: {0,0,0} copies the first channel into
    // all three.
    if (order[c] < 0 || order[c] >= PixelBytes) return false;
  }
  return true;
}

}  // namespace

Status SwapChannelsRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, Size size,
                        const int order[3]) {
  if (const Status status = entry::Check({order}, {{src, srcStep, size, 3}}, {dst, dstStep, size, 3});
      status != StatusOk) {
    return status;
  }
  if (!OrderFits<3>(order)) return StatusChannelOrderError;
  BestAllowedVariant(channelswap::kReorderVariants<3>)(src, srcStep, dst, dstStep, size, order);
  return StatusOk;
}

Status SwapChannelsRgba8InPlace(std::uint8_t* image, int step, Size size, const int order[4]) {
  if (const Status status = entry::Check({order}, {}, {image, step, size, 4}); status != StatusOk) {
    return status;
  }
  if (!OrderFits<4>(order)) return StatusChannelOrderError;
  // The same pointer and step are used for both source and destination.
  BestAllowedVariant(channelswap::kReorderVariants<4>)(image, step, image, step, size, order);
  return StatusOk;
}

}  // namespace imagingkit
