#include "ImagingKit/ChannelSwap.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "ImagingKit/SimdLevel.h"
#include "PlaneChecks.h"

namespace imagingkit {

namespace {

template <int PixelBytes>
bool OrderFits(const int order[PixelBytes]) {
  for (int c = 0; c < PixelBytes; ++c) {
    if (order[c] < 0 || order[c] >= PixelBytes) return false;
  }
  return true;
}

// Each pixel is read whole before it is written, so one loop serves both the
// copying and the in-place form.
template <int PixelBytes>
void Reorder(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst,
             std::ptrdiff_t dstStep, Size size, const int order[PixelBytes]) {
  for (std::ptrdiff_t y = 0; y < size.height; ++y) {
    const std::uint8_t* srcPixel = src + y * srcStep;
    std::uint8_t* dstPixel = dst + y * dstStep;
    for (std::ptrdiff_t x = 0; x < size.width; ++x) {
      std::uint8_t old[PixelBytes];
      std::memcpy(old, srcPixel, PixelBytes);
      for (int c = 0; c < PixelBytes; ++c) dstPixel[c] = old[order[c]];
      srcPixel += PixelBytes;
      dstPixel += PixelBytes;
    }
  }
}

// The processor's feature is looked up once; the kit's SIMD cap is read on
// every call.
bool UseAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported && SimdLevelAllowed(SimdLevel::Avx2);
}

// Four pixels per byte shuffle. Each 16-byte block is loaded before it is
// stored, and a store reaches at most into the next block of the same row
// (3-byte pixels, whose source and destination never share bytes), which is
// written over right after; the row's last bytes take the plain loop.
template <int PixelBytes>
__attribute__((target("avx2"))) void ReorderAvx2(const std::uint8_t* src, std::ptrdiff_t srcStep,
                                                 std::uint8_t* dst, std::ptrdiff_t dstStep, Size size,
                                                 const int order[PixelBytes]) {
  constexpr std::ptrdiff_t kBlockPixels = 4;
  alignas(16) std::uint8_t pick[16];
  for (int k = 0; k < 16; ++k) {
    const int pixel = k / PixelBytes;
    pick[k] = pixel < kBlockPixels
                  ? static_cast<std::uint8_t>(pixel * PixelBytes + order[k % PixelBytes])
                  : 0x80;
  }
  const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
  const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(size.width) * PixelBytes;
  for (std::ptrdiff_t y = 0; y < size.height; ++y) {
    const std::uint8_t* in = src + y * srcStep;
    std::uint8_t* out = dst + y * dstStep;
    std::ptrdiff_t x = 0;
    for (; (x + kBlockPixels) * PixelBytes + (16 - kBlockPixels * PixelBytes) <= rowBytes;
         x += kBlockPixels) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * PixelBytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * PixelBytes), _mm_shuffle_epi8(block, shuffle));
    }
    Reorder<PixelBytes>(in + x * PixelBytes, 0, out + x * PixelBytes, 0, Size{size.width - static_cast<int>(x), 1},
                        order);
  }
}

template <int PixelBytes>
void ReorderBest(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst,
                 std::ptrdiff_t dstStep, Size size, const int order[PixelBytes]) {
  if (UseAvx2()) {
    ReorderAvx2<PixelBytes>(src, srcStep, dst, dstStep, size, order);
  } else {
    Reorder<PixelBytes>(src, srcStep, dst, dstStep, size, order);
  }
}

}  // namespace

Status SwapChannelsRgb8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                        Size size, const int order[3]) {
  if (order == nullptr) return StatusNullPointerError;
  const planecheck::Plane source{src, srcStep, size, 3};
  if (const Status status = planecheck::CheckPlanes({source}, {dst, dstStep, size, 3});
      status != StatusOk) {
    return status;
  }
  if (!OrderFits<3>(order)) return StatusChannelOrderError;
  ReorderBest<3>(src, srcStep, dst, dstStep, size, order);
  return StatusOk;
}

Status SwapChannelsRgba8InPlace(std::uint8_t* image, int step, Size size, const int order[4]) {
  if (order == nullptr) return StatusNullPointerError;
  if (const Status status = planecheck::CheckInPlace({image, step, size, 4}); status != StatusOk) {
    return status;
  }
  if (!OrderFits<4>(order)) return StatusChannelOrderError;
  ReorderBest<4>(image, step, image, step, size, order);
  return StatusOk;
}

}  // namespace imagingkit
