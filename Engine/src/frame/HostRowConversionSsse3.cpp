// The row conversions for SSSE3: 16-byte shuffles. Compiled with -mssse3 and
// run only when the vector level in force allows SSSE3.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "HostRowConversions.h"

namespace drelix {

// Four pixels a step. A 16-byte store leaves 4 bytes past the 12 it fills,
// so the loop stops while those still fall on pixels of this row that the
// next step rewrites: nothing beyond the row's pixels is touched.
void ArgbRowToRgbSsse3(const std::uint8_t* in, std::uint8_t* out, int pixels) {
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
void ArgbRowToRgbStreamingSsse3(const std::uint8_t* in, std::uint8_t* out, int pixels) {
  int x = 0;
  while (x < pixels && (reinterpret_cast<std::uintptr_t>(out + static_cast<std::size_t>(x) * 3) & 15) != 0) ++x;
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
void RgbRowToArgbStreamingSsse3(const std::uint8_t* in, std::uint8_t* out, int pixels) {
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

}  // namespace drelix
