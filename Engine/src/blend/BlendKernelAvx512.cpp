// The blend kernels for AVX-512: 512-bit lanes. Compiled with the AVX-512
// flags and run only when the vector level in force allows AVX-512.
// GCC 12 warns inside its own AVX-512 headers (their undefined-vector idiom).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "BlendLanes.h"

namespace drelix {

namespace {

// Lane type for the shared kernels: sixteen 32-bit int lanes and sixteen float lanes, and eight
// double lanes whose truncations fill a 256-bit vector.
struct Avx512Lanes {
  static constexpr std::size_t kInts = 16;
  static constexpr std::size_t kDoubles = 8;
  using Ints = __m512i;
  using Doubles = __m512d;
  using DoubleInts = __m256i;
  using Floats = __m512;

  static Ints SplatInts(std::int32_t value) { return _mm512_set1_epi32(value); }
  static Ints LoadBytesAsInts(const std::uint8_t* p) {
    // Loads 16 bytes, one group of kInts channels, and zero-extends each to a 32-bit lane.
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static Ints Add(Ints a, Ints b) { return _mm512_add_epi32(a, b); }
  static Ints Sub(Ints a, Ints b) { return _mm512_sub_epi32(a, b); }
  static Ints MulLow(Ints a, Ints b) { return _mm512_mullo_epi32(a, b); }
  template <int Bits>
  static Ints ShiftRight(Ints a) {
    // Arithmetic shift, so the exact integer form's negative sums floor.
    return _mm512_srai_epi32(a, Bits);
  }
  template <int Bits>
  static Ints ShiftRightLogical(Ints a) {
    // Logical shift for the carry: two fractions each below 2^28 add to below 2^29, so the shift
    // by 28 leaves 0 or 1.
    return _mm512_srli_epi32(a, Bits);
  }
  // vpmovdb keeps the low 8 bits of each int.
  static void StoreLowBytes(std::uint8_t* p, Ints a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_cvtepi32_epi8(a));
  }

  static Doubles SplatDoubles(double value) { return _mm512_set1_pd(value); }
  static Doubles LoadBytesAsDoubles(const std::uint8_t* p) {
    // Eight bytes, one group of kDoubles channels, widened to ints and then converted to doubles.
    return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  static Doubles Add(Doubles a, Doubles b) { return _mm512_add_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm512_mul_pd(a, b); }
  static Doubles RoundThroughFloat(Doubles a) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(a)); }
  static DoubleInts TruncToInts(Doubles a) { return _mm512_cvttpd_epi32(a); }
  static void StoreLowBytes(std::uint8_t* p, DoubleInts a) {
    // Narrows the eight truncations to their low bytes and stores those 8 bytes only.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_cvtepi32_epi8(a));
  }

  static Floats SplatFloats(float value) { return _mm512_set1_ps(value); }
  // Channel bytes 0..255 convert to float exactly.
  static Floats LoadBytesAsFloats(const std::uint8_t* p) { return _mm512_cvtepi32_ps(LoadBytesAsInts(p)); }
  static Floats Mul(Floats a, Floats b) { return _mm512_mul_ps(a, b); }
  // c - a b with one rounding.
  static Floats NegMulAdd(Floats a, Floats b, Floats c) { return _mm512_fnmadd_ps(a, b, c); }
  // x - trunc(x), exact.
  static Floats FractionBelowOne(Floats a) { return _mm512_reduce_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  // Truncates toward zero; the exact single-products form adds both terms' integer parts with this
  // and takes their fractions separately.
  static Ints TruncToInts(Floats a) { return _mm512_cvttps_epi32(a); }
};

}  // namespace

// This set has a kernel for each of the four forms, so For never falls back for it.
const BlendKernelSet kAvx512BlendKernels{
    BlendProductsLanes<Avx512Lanes, false>,
    BlendProductsLanes<Avx512Lanes, true>,
    BlendExactIntegerLanes<Avx512Lanes>,
    BlendExactSingleProductsLanes<Avx512Lanes>,
};

}  // namespace drelix
