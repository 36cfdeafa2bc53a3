#include "HostFrameConversion.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace drelix {

namespace {

using RowConversion = void (*)(const std::uint8_t* in, std::uint8_t* out, int pixels);

void ArgbRowToRgbPlain(const std::uint8_t* in, std::uint8_t* out, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    out[0] = in[1];
    out[1] = in[2];
    out[2] = in[3];
    in += 4;
    out += 3;
  }
}

void RgbRowToArgbPlain(const std::uint8_t* in, std::uint8_t* out, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    out[0] = 255;
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
    in += 3;
    out += 4;
  }
}

// Four pixels a step. A 16-byte store leaves 4 bytes past the 12 it fills,
// so the loop stops while those still fall on pixels of this row that the
// next step rewrites: nothing beyond the row's pixels is touched.
__attribute__((target("ssse3"))) void ArgbRowToRgbSsse3(const std::uint8_t* in, std::uint8_t* out,
                                                        int pixels) {
  const __m128i dropAlpha = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
  int x = 0;
  for (; x + 6 <= pixels; x += 4) {
    const __m128i argb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + static_cast<std::size_t>(x) * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 3),
                     _mm_shuffle_epi8(argb, dropAlpha));
  }
  ArgbRowToRgbPlain(in + static_cast<std::size_t>(x) * 4, out + static_cast<std::size_t>(x) * 3, pixels - x);
}

// Four pixels a step; the 16-byte load reads 4 bytes past the 12 it uses, so
// the loop stops while those still lie on this row's pixels.
__attribute__((target("ssse3"))) void RgbRowToArgbSsse3(const std::uint8_t* in, std::uint8_t* out,
                                                        int pixels) {
  const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  const __m128i opaque = _mm_set1_epi32(0xFF);
  int x = 0;
  for (; x + 6 <= pixels; x += 4) {
    const __m128i rgb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + static_cast<std::size_t>(x) * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 4),
                     _mm_or_si128(_mm_shuffle_epi8(rgb, spread), opaque));
  }
  RgbRowToArgbPlain(in + static_cast<std::size_t>(x) * 3, out + static_cast<std::size_t>(x) * 4, pixels - x);
}

RowConversion SelectArgbToRgb() {
  static const RowConversion selected =
      __builtin_cpu_supports("ssse3") ? ArgbRowToRgbSsse3 : ArgbRowToRgbPlain;
  return selected;
}

RowConversion SelectRgbToArgb() {
  static const RowConversion selected =
      __builtin_cpu_supports("ssse3") ? RgbRowToArgbSsse3 : RgbRowToArgbPlain;
  return selected;
}

}  // namespace

void HostToRgb(HostFrameView frame, int width, int height, TIppiImage& image) {
  const auto* base = static_cast<const std::uint8_t*>(frame.pixels);
  const RowConversion convert = SelectArgbToRgb();
  for (int r = 0; r < height; ++r) convert(base + HostRowOffset(r, frame.rowBytes), image.Row(r), width);
}

void RgbRowToHost(const TIppiImage& image, int row, int width, void* pixels, std::int32_t rowBytes) {
  auto* out = static_cast<std::uint8_t*>(pixels) + HostRowOffset(row, rowBytes);
  const bool held = image.data != nullptr && row < image.height;
  const int heldColumns = held ? std::min(width, image.width) : 0;
  if (heldColumns > 0) SelectRgbToArgb()(image.Row(row), out, heldColumns);
  // Pixels the image does not hold are written opaque black.
  for (int x = heldColumns; x < width; ++x) {
    std::uint8_t* pixel = out + static_cast<std::size_t>(x) * 4;
    pixel[0] = 255;
    pixel[1] = pixel[2] = pixel[3] = 0;
  }
}

void RgbToHost(const TIppiImage& image, int width, int height, void* pixels, std::int32_t rowBytes) {
  for (int r = 0; r < height; ++r) RgbRowToHost(image, r, width, pixels, rowBytes);
}

namespace testing_hooks {
void ArgbRowToRgbVariants(const std::uint8_t* in, std::uint8_t* plain, std::uint8_t* fast, int pixels) {
  ArgbRowToRgbPlain(in, plain, pixels);
  SelectArgbToRgb()(in, fast, pixels);
}
void RgbRowToArgbVariants(const std::uint8_t* in, std::uint8_t* plain, std::uint8_t* fast, int pixels) {
  RgbRowToArgbPlain(in, plain, pixels);
  SelectRgbToArgb()(in, fast, pixels);
}
}  // namespace testing_hooks

}  // namespace drelix
