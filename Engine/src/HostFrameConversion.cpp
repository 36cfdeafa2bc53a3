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

// Sixteen pixels a step, written with streaming stores: a fetched trail frame
// is not read again until every other trail frame has been fetched, so
// bringing its lines into the cache first would only double the traffic.
// Streaming stores must be 16-byte aligned: the plain loop runs until the
// output is, and after the last full step.
__attribute__((target("ssse3"))) void ArgbRowToRgbStreaming(const std::uint8_t* in, std::uint8_t* out,
                                                            int pixels) {
  int x = 0;
  while (x < pixels && (reinterpret_cast<std::uintptr_t>(out + static_cast<std::size_t>(x) * 3) & 15) != 0) ++x;
  if (x > pixels) x = pixels;
  ArgbRowToRgbPlain(in, out, x);
  const __m128i dropAlpha = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
  for (; x + 16 <= pixels; x += 16) {
    const std::uint8_t* source = in + static_cast<std::size_t>(x) * 4;
    const __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), dropAlpha);
    const __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16)), dropAlpha);
    const __m128i p2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 32)), dropAlpha);
    const __m128i p3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 48)), dropAlpha);
    // Four runs of 12 bytes packed into three 16-byte blocks.
    const __m128i b0 = _mm_or_si128(p0, _mm_slli_si128(p1, 12));
    const __m128i b1 = _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8));
    const __m128i b2 = _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4));
    auto* target = reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 3);
    _mm_stream_si128(target, b0);
    _mm_stream_si128(target + 1, b1);
    _mm_stream_si128(target + 2, b2);
  }
  ArgbRowToRgbPlain(in + static_cast<std::size_t>(x) * 4, out + static_cast<std::size_t>(x) * 3, pixels - x);
}

// Four pixels a step into the host's frame with streaming stores: the engine
// never reads its output back, so its lines need not pass through the cache.
// The plain loop runs until the output is 16-byte aligned, and for the tail;
// the 16-byte load reads 4 bytes past the 12 it uses, so the loop stops while
// those still lie on this row's pixels.
__attribute__((target("ssse3"))) void RgbRowToArgbStreaming(const std::uint8_t* in, std::uint8_t* out,
                                                            int pixels) {
  int x = 0;
  while (x < pixels && (reinterpret_cast<std::uintptr_t>(out + static_cast<std::size_t>(x) * 4) & 15) != 0) ++x;
  RgbRowToArgbPlain(in, out, x);
  const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  const __m128i opaque = _mm_set1_epi32(0xFF);
  for (; x + 6 <= pixels; x += 4) {
    const __m128i rgb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + static_cast<std::size_t>(x) * 3));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 4),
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
      __builtin_cpu_supports("ssse3") ? RgbRowToArgbStreaming : RgbRowToArgbPlain;
  return selected;
}

}  // namespace

void HostRowToRgb(const std::uint8_t* hostRow, std::uint8_t* imageRow, int width) {
  SelectArgbToRgb()(hostRow, imageRow, width);
}

void HostToRgb(HostFrameView frame, int width, int height, TIppiImage& image) {
  const auto* base = static_cast<const std::uint8_t*>(frame.pixels);
  const RowConversion convert = SelectArgbToRgb();
  for (int r = 0; r < height; ++r) convert(base + HostRowOffset(r, frame.rowBytes), image.Row(r), width);
}

void HostToRgbStreaming(HostFrameView frame, int width, int height, TIppiImage& image) {
  const auto* base = static_cast<const std::uint8_t*>(frame.pixels);
  const RowConversion convert =
      __builtin_cpu_supports("ssse3") ? ArgbRowToRgbStreaming : ArgbRowToRgbPlain;
  for (int r = 0; r < height; ++r) convert(base + HostRowOffset(r, frame.rowBytes), image.Row(r), width);
  _mm_sfence();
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

void FinishHostWrites() { _mm_sfence(); }

namespace testing_hooks {
void ArgbRowToRgbVariants(const std::uint8_t* in, std::uint8_t* plain, std::uint8_t* fast, int pixels) {
  ArgbRowToRgbPlain(in, plain, pixels);
  SelectArgbToRgb()(in, fast, pixels);
}
void ArgbRowToRgbStreamingVariant(const std::uint8_t* in, std::uint8_t* out, int pixels) {
  if (__builtin_cpu_supports("ssse3")) {
    ArgbRowToRgbStreaming(in, out, pixels);
    _mm_sfence();
  } else {
    ArgbRowToRgbPlain(in, out, pixels);
  }
}
void RgbRowToArgbVariants(const std::uint8_t* in, std::uint8_t* plain, std::uint8_t* fast, int pixels) {
  RgbRowToArgbPlain(in, plain, pixels);
  SelectRgbToArgb()(in, fast, pixels);
  _mm_sfence();
}
}  // namespace testing_hooks

}  // namespace drelix
