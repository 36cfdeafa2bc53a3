/*
 * Blends channel bytes with AVX2. When ExactIntegerBlendFor accepts the coefficients, eight
 * channels at a time go through the integer form t + floor(C (g - t) / 2^28). Otherwise sixteen at
 * a time go through the double-precision formula, with the products rounded to float when
 * singleProducts is set. Whatever is left after the whole blocks goes to BlendChannelsScalar, so
 * any count, zero included, gives the scalar bytes. The target("avx2") attributes need no
 * file-wide build flag, and SupportedBlendKernels offers this kernel only when the CPU reports
 * AVX2.
 */
#include <immintrin.h>

#include "BlendKernels.h"

namespace drelix {

namespace {

// Four channels: bytes widened to double, both products, the sum, truncation.
__attribute__((target("avx2"))) inline __m128i BlendFour(__m128i g4, __m128i t4, __m256d oneMinusW,
                                                         __m256d w, bool singleProducts) {
  // Only the low four bytes are widened, first to int32 and then to double; the rest of g4 and t4
  // is ignored, which is why the caller shifts each sixteen-byte load.
  const __m256d g = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(g4));
  const __m256d t = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(t4));
  __m256d a = _mm256_mul_pd(g, oneMinusW);
  __m256d b = _mm256_mul_pd(t, w);
  // Rounding each product to float and back reproduces the scalar RoundToFloat of each term, so
  // the sum sees the same two values as BlendChannelsScalar.
  if (singleProducts) {
    a = _mm256_cvtps_pd(_mm256_cvtpd_ps(a));
    b = _mm256_cvtps_pd(_mm256_cvtpd_ps(b));
  }
  // NaN and out-of-range sums become 0x80000000, as the scalar truncation.
  return _mm256_cvttpd_epi32(_mm256_add_pd(a, b));
}

// Each instantiation passes a constant to BlendFour, so the precision is chosen once per call in
// BlendChannelsAvx2 rather than tested per block.
template <bool SingleProducts>
__attribute__((target("avx2"))) void BlendSixteens(const std::uint8_t* g, const std::uint8_t* t,
                                                   std::uint8_t* out, std::size_t blocks,
                                                   const BlendCoefficients& c) {
  const __m256d oneMinusW = _mm256_set1_pd(c.oneMinusWeight);
  const __m256d w = _mm256_set1_pd(c.weight);
  // Masking each result to its low byte makes both unsigned packs exact: the 0x80000000 from a NaN
  // becomes 0, as LowByte gives, and no value exceeds 255 to saturate.
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  for (std::size_t block = 0; block < blocks; ++block) {
    const __m128i gs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + block * 16));
    const __m128i ts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + block * 16));
    const __m128i r0 = BlendFour(gs, ts, oneMinusW, w, SingleProducts);
    // Shifting the whole register right by 4, 8 and 12 bytes moves channels 4-7, 8-11 and 12-15
    // into the low four bytes that BlendFour reads.
    const __m128i r1 = BlendFour(_mm_srli_si128(gs, 4), _mm_srli_si128(ts, 4), oneMinusW, w, SingleProducts);
    const __m128i r2 = BlendFour(_mm_srli_si128(gs, 8), _mm_srli_si128(ts, 8), oneMinusW, w, SingleProducts);
    const __m128i r3 = BlendFour(_mm_srli_si128(gs, 12), _mm_srli_si128(ts, 12), oneMinusW, w, SingleProducts);
    // Keep the low 8 bits of each int, then pack without saturating anything.
    const __m128i low01 = _mm_packus_epi32(_mm_and_si128(r0, lowByte), _mm_and_si128(r1, lowByte));
    const __m128i low23 = _mm_packus_epi32(_mm_and_si128(r2, lowByte), _mm_and_si128(r3, lowByte));
    // The packs keep r0 to r3 in order, so output byte i is channel i of the block; each block
    // loads g and t before its store, so out may be the same bytes as t.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + block * 16), _mm_packus_epi16(low01, low23));
  }
}

// Eight channels in 32-bit lanes: t + floor(C (g - t) / 2^28).
__attribute__((target("avx2"))) void BlendEightsExact(const std::uint8_t* g, const std::uint8_t* t,
                                                      std::uint8_t* out, std::size_t blocks,
                                                      const ExactIntegerBlend& blend) {
  const __m256i high = _mm256_set1_epi32(blend.high);
  const __m256i low = _mm256_set1_epi32(blend.low);
  // vpshufb works within each 128-bit half: the pattern moves the low byte of each of the half's
  // four ints into its first four bytes and zeroes the rest.
  const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  for (std::size_t block = 0; block < blocks; ++block) {
    const __m256i gs = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + block * 8)));
    const __m256i ts = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + block * 8)));
    // d lies in [-255, 255]; high is at most 2^14 and low is below 2^14, so both products stay
    // below 2^22 in magnitude.
    const __m256i d = _mm256_sub_epi32(gs, ts);
    // Adding floor(low d / 2^14) to high d and then shifting by 14 equals one floor of C d / 2^28.
    // For example, w = 0.75 gives C = 2^26, high 4096 and low 0; g = 101 and t = 200 give d = -99,
    // a sum of -405504 and a shift of -25, so the result is 175, the truncation of 25.25 + 150.
    const __m256i lowPart = _mm256_srai_epi32(_mm256_mullo_epi32(low, d), 14);
    const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(high, d), lowPart);
    const __m256i result = _mm256_shuffle_epi8(_mm256_add_epi32(ts, _mm256_srai_epi32(sum, 14)), lowBytes);
    // Unpacking the two halves puts the first half's four bytes before the second's, so the eight
    // stored bytes are channels 0 to 7 in order.
    const __m128i packed = _mm_unpacklo_epi32(_mm256_castsi256_si128(result), _mm256_extracti128_si256(result, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + block * 8), packed);
  }
}

}  // namespace

void BlendChannelsAvx2(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                       std::size_t count, const BlendCoefficients& c) {
  ExactIntegerBlend exact;
  if (ExactIntegerBlendFor(c, exact)) {
    const std::size_t blocks = count / 8;
    BlendEightsExact(g, t, out, blocks, exact);
    const std::size_t done = blocks * 8;
    // The count % 8 channels left over, zero to seven, go to the scalar code, which below 256
    // channels computes them without tables.
    BlendChannelsScalar(g + done, t + done, out + done, count - done, c);
    return;
  }
  const std::size_t blocks = count / 16;
  if (c.singleProducts) {
    BlendSixteens<true>(g, t, out, blocks, c);
  } else {
    BlendSixteens<false>(g, t, out, blocks, c);
  }
  const std::size_t done = blocks * 16;
  BlendChannelsScalar(g + done, t + done, out + done, count - done, c);
}

}  // namespace drelix
