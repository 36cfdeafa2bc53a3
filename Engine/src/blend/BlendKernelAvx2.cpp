// The blend kernels for AVX2: 256-bit lanes. Compiled with -mavx2 and run only
// when the vector level in force allows AVX2.
#include <immintrin.h>

#include <cstring>

#include "BlendLanes.h"

namespace drelix {

namespace {

// Lane type for the shared kernels: eight 32-bit int lanes and four double lanes, whose
// truncations fit one 128-bit vector.
struct Avx2Lanes {
  static constexpr std::size_t kInts = 8;
  static constexpr std::size_t kDoubles = 4;
  using Ints = __m256i;
  using Doubles = __m256d;
  using DoubleInts = __m128i;

  static Ints SplatInts(std::int32_t value) { return _mm256_set1_epi32(value); }
  // Reads exactly 8 bytes and zero-extends each to a 32-bit lane, so a group of kInts channels
  // never reads past its own bytes.
  static Ints LoadBytesAsInts(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static Ints Add(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
  static Ints Sub(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
  static Ints MulLow(Ints a, Ints b) { return _mm256_mullo_epi32(a, b); }
  template <int Bits>
  static Ints ShiftRight(Ints a) {
    // An arithmetic shift, so a negative product sum in the exact integer form rounds toward minus
    // infinity, as the floor there needs.
    return _mm256_srai_epi32(a, Bits);
  }
  static void StoreLowBytes(std::uint8_t* p, Ints a) {
    // The byte shuffle works within each 128-bit half: it moves the low byte of each of that
    // half's four ints to the half's first four bytes, and the unpack then joins the two halves'
    // four bytes into the 8 that are stored.
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(a, lowBytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                     _mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1)));
  }

  static Doubles SplatDoubles(double value) { return _mm256_set1_pd(value); }
  // Copies exactly 4 bytes into an int first, so the load reads no byte beyond this group's four
  // channels; they are widened to ints, then to doubles.
  static Doubles LoadBytesAsDoubles(const std::uint8_t* p) {
    std::int32_t four;
    std::memcpy(&four, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
  }
  static Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
  // Each product is rounded to the nearest float and widened back, which is the single-products
  // rounding.
  static Doubles RoundThroughFloat(Doubles a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
  static DoubleInts TruncToInts(Doubles a) { return _mm256_cvttpd_epi32(a); }
  // Keeps the low byte of each of the four truncations and writes just those 4 bytes.
  static void StoreLowBytes(std::uint8_t* p, DoubleInts a) {
    const __m128i lowBytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const std::int32_t four = _mm_cvtsi128_si32(_mm_shuffle_epi8(a, lowBytes));
    std::memcpy(p, &four, 4);
  }
};

}  // namespace

// AVX2 has no fused multiply-add of its own, so the exact single-products
// form runs as the single-products form.
const BlendKernelSet kAvx2BlendKernels{
    BlendProductsLanes<Avx2Lanes, false>,
    BlendProductsLanes<Avx2Lanes, true>,
    BlendExactIntegerLanes<Avx2Lanes>,
    nullptr,
};

}  // namespace drelix
