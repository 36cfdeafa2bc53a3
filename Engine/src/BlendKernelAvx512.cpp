// GCC 12 warns inside its own AVX-512 headers (their undefined-vector idiom).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "BlendKernels.h"

namespace drelix {

namespace {

// The target attribute lets these functions use the five extensions without enabling them for the
// whole file; HasAvx512 checks exactly this set before this kernel is offered.
#define DRELIX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,fma")))

// Eight channels: bytes widened to double, both products, the sum, truncation.
DRELIX_AVX512 inline __m256i BlendEight(__m256i g8, __m256i t8, __m512d oneMinusW, __m512d w,
                                        bool singleProducts) {
  __m512d a = _mm512_mul_pd(_mm512_cvtepi32_pd(g8), oneMinusW);
  __m512d b = _mm512_mul_pd(_mm512_cvtepi32_pd(t8), w);
  // Rounding each double product to float and back reproduces RoundToFloat of each scalar term
  // before the sum.
  if (singleProducts) {
    a = _mm512_cvtps_pd(_mm512_cvtpd_ps(a));
    b = _mm512_cvtps_pd(_mm512_cvtpd_ps(b));
  }
  // NaN and out-of-range sums become 0x80000000, as the scalar truncation.
  return _mm512_cvttpd_epi32(_mm512_add_pd(a, b));
}

template <bool SingleProducts>
DRELIX_AVX512 void BlendSixteens(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                                 std::size_t blocks, const BlendCoefficients& c) {
  const __m512d oneMinusW = _mm512_set1_pd(c.oneMinusWeight);
  const __m512d w = _mm512_set1_pd(c.weight);
  for (std::size_t block = 0; block < blocks; ++block) {
    // The sixteen bytes become sixteen int32 lanes. Its 256-bit halves, channels 0-7 and 8-15, are
    // converted to double eight at a time, because a 512-bit register holds eight doubles.
    const __m512i gs = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + block * 16)));
    const __m512i ts = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + block * 16)));
    const __m256i low = BlendEight(_mm512_castsi512_si256(gs), _mm512_castsi512_si256(ts), oneMinusW, w,
                                   SingleProducts);
    const __m256i high = BlendEight(_mm512_extracti64x4_epi64(gs, 1), _mm512_extracti64x4_epi64(ts, 1),
                                    oneMinusW, w, SingleProducts);
    // vpmovdb keeps the low 8 bits of each int.
    const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    // Channel i lands in output byte i; each block loads g and t before it stores, so out may be
    // the same bytes as t.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + block * 16), _mm512_cvtepi32_epi8(both));
  }
}

// Sixteen channels in 32-bit lanes: t + floor(C (g - t) / 2^28).
DRELIX_AVX512 void BlendSixteensExact(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                                      std::size_t blocks, const ExactIntegerBlend& blend) {
  const __m512i high = _mm512_set1_epi32(blend.high);
  const __m512i low = _mm512_set1_epi32(blend.low);
  for (std::size_t block = 0; block < blocks; ++block) {
    const __m512i gs = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + block * 16)));
    const __m512i ts = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + block * 16)));
    const __m512i d = _mm512_sub_epi32(gs, ts);
    // This is the same nested-floor form as in the AVX2 kernel. For example, w = 0.5 gives C =
    // 2^27, high 8192 and low 0; g = 7 and t = 2 give d = 5 and a sum of 40960, which shifts to 2,
    // so the result is 4, the truncation of 3.5 + 1.
    const __m512i lowPart = _mm512_srai_epi32(_mm512_mullo_epi32(low, d), 14);
    const __m512i sum = _mm512_add_epi32(_mm512_mullo_epi32(high, d), lowPart);
    const __m512i result = _mm512_add_epi32(ts, _mm512_srai_epi32(sum, 14));
    // No shuffle is needed, because vpmovdb narrows all sixteen lanes in order.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + block * 16), _mm512_cvtepi32_epi8(result));
  }
}

// One term's whole part and its fraction in 2^-28 units; the term is a
// multiple of 2^-28 below 2^8, so both conversions are exact.
DRELIX_AVX512 inline void SplitTerm(__m512 term, __m512i& whole, __m512i& fraction) {
  // Both terms are never negative, since g, t, w and 1 - w are not, so truncation toward zero is
  // the floor.
  whole = _mm512_cvttps_epi32(term);
  // With the immediate's scale bits zero and rounding toward zero, vreduceps returns term -
  // trunc(term), the fraction in [0, 1).
  const __m512 below1 = _mm512_reduce_ps(term, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  // Scaling by a power of two loses nothing, and the result is an integer below 2^28.
  fraction = _mm512_cvttps_epi32(_mm512_mul_ps(below1, _mm512_set1_ps(0x1p28f)));
}

// Sixteen channels of the single-products form, all in float and int lanes.
DRELIX_AVX512 void BlendSixteensSingleExact(const std::uint8_t* g, const std::uint8_t* t,
                                            std::uint8_t* out, std::size_t blocks, float weight) {
  const __m512 w = _mm512_set1_ps(weight);
  for (std::size_t block = 0; block < blocks; ++block) {
    const __m512 gs = _mm512_cvtepi32_ps(
        _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + block * 16))));
    const __m512 ts = _mm512_cvtepi32_ps(
        _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + block * 16))));
    // g - w g rounded once: the float nearest (1 - w) g.
    const __m512 sourceTerm = _mm512_fnmadd_ps(w, gs, gs);
    const __m512 targetTerm = _mm512_mul_ps(w, ts);
    __m512i sourceWhole, sourceFraction, targetWhole, targetFraction;
    SplitTerm(sourceTerm, sourceWhole, sourceFraction);
    SplitTerm(targetTerm, targetWhole, targetFraction);
    // Each fraction is below 2^28, so their sum is below 2^29 and the shift gives a carry of 0 or
    // 1. For example, w = 0.5 with g = 3 and t = 5 gives terms 1.5 and 2.5, wholes 1 and 2, and
    // fractions of 2^27 each, so the carry is 1 and the result is 4.
    const __m512i carry = _mm512_srli_epi32(_mm512_add_epi32(sourceFraction, targetFraction), 28);
    const __m512i result = _mm512_add_epi32(_mm512_add_epi32(sourceWhole, targetWhole), carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + block * 16), _mm512_cvtepi32_epi8(result));
  }
}

}  // namespace

void BlendChannelsAvx512(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                         std::size_t count, const BlendCoefficients& c) {
  // All four paths take sixteen channels per block; the scalar call finishes the count % 16
  // channels left.
  const std::size_t blocks = count / 16;
  ExactIntegerBlend exact;
  // ExactIntegerBlendFor rejects singleProducts while ExactSingleProductsFor requires it, so at
  // most one exact path applies; anything else falls to the double-precision kernel.
  if (ExactIntegerBlendFor(c, exact)) {
    BlendSixteensExact(g, t, out, blocks, exact);
  } else if (ExactSingleProductsFor(c)) {
    // The narrowing loses nothing, because ExactSingleProductsFor has checked that the weight is a
    // float value.
    BlendSixteensSingleExact(g, t, out, blocks, static_cast<float>(c.weight));
  } else if (c.singleProducts) {
    BlendSixteens<true>(g, t, out, blocks, c);
  } else {
    BlendSixteens<false>(g, t, out, blocks, c);
  }
  const std::size_t done = blocks * 16;
  BlendChannelsScalar(g + done, t + done, out + done, count - done, c);
}

}  // namespace drelix
