#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ChannelSwapVariants.h"

namespace imagingkit::channelswap {

// Four pixels per byte shuffle. Each 16-byte block is loaded before it is
// stored, and a store reaches at most into the next block of the same row
// (3-byte pixels, whose source and destination never share bytes), which is
// written over right after; the row's last bytes take the plain loop.
template <int PixelBytes>
void ReorderAvx2(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst, std::ptrdiff_t dstStep, Size size,
                 const int* order) {
  constexpr std::ptrdiff_t kBlockPixels = 4;
  alignas(16) std::uint8_t pick[16];
  for (int k = 0; k < 16; ++k) {
    const int pixel = k / PixelBytes;
    pick[k] = pixel < kBlockPixels ? static_cast<std::uint8_t>(pixel * PixelBytes + order[k % PixelBytes]) : 0x80;
  }
  const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
  const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(size.width) * PixelBytes;
  for (std::ptrdiff_t y = 0; y < size.height; ++y) {
    const std::uint8_t* in = src + y * srcStep;
    std::uint8_t* out = dst + y * dstStep;
    std::ptrdiff_t x = 0;
    for (; (x + kBlockPixels) * PixelBytes + (16 - kBlockPixels * PixelBytes) <= rowBytes; x += kBlockPixels) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * PixelBytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * PixelBytes), _mm_shuffle_epi8(block, shuffle));
    }
    Reorder<PixelBytes>(in + x * PixelBytes, 0, out + x * PixelBytes, 0, Size{size.width - static_cast<int>(x), 1},
                        order);
  }
}

template void ReorderAvx2<3>(const std::uint8_t*, std::ptrdiff_t, std::uint8_t*, std::ptrdiff_t, Size, const int*);
template void ReorderAvx2<4>(const std::uint8_t*, std::ptrdiff_t, std::uint8_t*, std::ptrdiff_t, Size, const int*);

}  // namespace imagingkit::channelswap
