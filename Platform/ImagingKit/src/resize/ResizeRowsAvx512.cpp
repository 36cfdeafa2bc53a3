// The resize's row loops for the Avx512 level: eight doubles per vector, and
// the row filter by block plan (ResizeRowKernels.h).

// GCC 12's AVX-512 intrinsics pass a deliberately undefined vector as the
// unused merge operand, which -Wmaybe-uninitialized reports at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstddef>
#include <cstdint>

#include "ResizeRowKernels.h"
#include "ResizeRowsVector.h"
#include "VectorAvx512.h"

namespace imagingkit::resize {

namespace {

struct Avx512 : avx512::Doubles8 {
  // Each value is within 0..255 after the rounding, so narrowing keeps it.
  static void StoreBytes(std::uint8_t* out, __m256i a, __m256i b, __m256i c, __m256i d) {
    const __m512i low = _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
    const __m512i high = _mm512_inserti64x4(_mm512_castsi256_si512(c), d, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtepi32_epi8(low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm512_cvtepi32_epi8(high));
  }
  static void StoreFloats(std::uint8_t* out, Doubles a) {
    _mm256_storeu_ps(reinterpret_cast<float*>(out), _mm512_cvtpd_ps(a));
  }
};

// Byte rows, one per pass: the 64-byte window widened to two vectors of
// 16-bit samples, from which one two-table permutation picks the samples of
// four taps at once, tap t % 4 of each value in word t % 4 of its 64-bit lane.
template <int Taps>
void FilterByteBlocks(const RowFilterInput& input, const std::uint8_t* row, double* out) {
  const __m512i lowWord = _mm512_set1_epi64(0xFFFF);
  const std::size_t blocks = input.planBlocks;
  const BlockWindow* block = input.blocks;
  const BlockTapLine* line = input.lines;
  for (std::size_t b = 0; b < blocks; ++b, ++block, line += Taps) {
    const __m512i window = _mm512_maskz_loadu_epi8(block->loadMask, row + block->base);
    const __m512i low = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(window));
    const __m512i high = _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(window, 1));
    __m512d sum = _mm512_setzero_pd();
    __m512i picked = _mm512_setzero_si512();
    for (int t = 0; t < Taps; ++t) {
      if (t % 4 == 0) picked = _mm512_permutex2var_epi16(low, _mm512_load_si512(line[t].picks), high);
      __m512i sample;
      switch (t % 4) {
        case 0: sample = _mm512_and_si512(picked, lowWord); break;
        case 1: sample = _mm512_and_si512(_mm512_srli_epi64(picked, 16), lowWord); break;
        case 2: sample = _mm512_and_si512(_mm512_srli_epi64(picked, 32), lowWord); break;
        default: sample = _mm512_srli_epi64(picked, 48); break;
      }
      const __m512d product = _mm512_mul_pd(_mm512_load_pd(line[t].weights), _mm512_cvtepi64_pd(sample));
      sum = t == 0 ? product : _mm512_add_pd(sum, product);
    }
    _mm512_storeu_pd(out + b * kBlockValues, sum);
  }
}

// Float rows, one or two per pass over the plan: a second row shares the
// plan's loads, which come from the cache levels beyond the first.
template <int Taps, int Rows>
void FilterFloatBlocks(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs) {
  const std::size_t blocks = input.planBlocks;
  const BlockWindow* block = input.blocks;
  const BlockTapLine* line = input.lines;
  for (std::size_t b = 0; b < blocks; ++b, ++block, line += Taps) {
    const auto lowMask = static_cast<__mmask16>(block->loadMask);
    const auto highMask = static_cast<__mmask16>(block->loadMask >> 16);
    __m512 low[Rows], high[Rows];
    __m512d sum[Rows];
    for (int r = 0; r < Rows; ++r) {
      const float* row = reinterpret_cast<const float*>(rows[r]);
      low[r] = _mm512_maskz_loadu_ps(lowMask, row + block->base);
      high[r] = _mm512_maskz_loadu_ps(highMask, row + block->base + 16);
      sum[r] = _mm512_setzero_pd();
    }
    for (int t = 0; t < Taps; ++t) {
      const __m512i picks = _mm512_load_si512(line[t].picks);
      const __m512d weights = _mm512_load_pd(line[t].weights);
      const __mmask8 lanes = block->useTap[t];
      for (int r = 0; r < Rows; ++r) {
        const __m512 picked = _mm512_permutex2var_ps(low[r], picks, high[r]);
        const __m512d product = _mm512_mul_pd(weights, _mm512_cvtps_pd(_mm512_castps512_ps256(picked)));
        sum[r] = _mm512_mask_add_pd(sum[r], lanes, sum[r], product);
      }
    }
    for (int r = 0; r < Rows; ++r) _mm512_storeu_pd(outs[r] + b * kBlockValues, sum[r]);
  }
}

template <bool Bytes, int Taps>
void FilterBlocks(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs, int n) {
  if constexpr (Bytes) {
    // Two byte rows per pass measured slower than one.
    for (int r = 0; r < n; ++r) FilterByteBlocks<Taps>(input, rows[r], outs[r]);
  } else {
    int r = 0;
    for (; r + 2 <= n; r += 2) FilterFloatBlocks<Taps, 2>(input, rows + r, outs + r);
    if (r < n) FilterFloatBlocks<Taps, 1>(input, rows + r, outs + r);
  }
}

}  // namespace

template <class Sample, int Channels>
void FilterRowsAvx512(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs, int n) {
  constexpr bool kBytes = sizeof(Sample) == 1;
  switch (input.planTaps) {
    case 0: return FilterRowsAvx2<Sample, Channels>(input, rows, outs, n);
    case 1: return FilterBlocks<kBytes, 1>(input, rows, outs, n);
    case 2: return FilterBlocks<kBytes, 2>(input, rows, outs, n);
    case 3: return FilterBlocks<kBytes, 3>(input, rows, outs, n);
    case 4: return FilterBlocks<kBytes, 4>(input, rows, outs, n);
    case 5: return FilterBlocks<kBytes, 5>(input, rows, outs, n);
    case 6: return FilterBlocks<kBytes, 6>(input, rows, outs, n);
    case 7: return FilterBlocks<kBytes, 7>(input, rows, outs, n);
    default: return FilterBlocks<kBytes, 8>(input, rows, outs, n);
  }
}

template <class Sample>
std::size_t MixRowsAvx512(const double* const* rows, const double* weights, int count, std::size_t values,
                          std::uint8_t* out) {
  return MixRows<Avx512, Sample>(rows, weights, count, values, out);
}

#define IMAGINGKIT_AVX512_ROWS(Sample)                                                                          \
  template void FilterRowsAvx512<Sample, 1>(const RowFilterInput&, const std::uint8_t* const*, double* const*, int); \
  template void FilterRowsAvx512<Sample, 3>(const RowFilterInput&, const std::uint8_t* const*, double* const*, int); \
  template void FilterRowsAvx512<Sample, 4>(const RowFilterInput&, const std::uint8_t* const*, double* const*, int); \
  template std::size_t MixRowsAvx512<Sample>(const double* const*, const double*, int, std::size_t, std::uint8_t*);

IMAGINGKIT_AVX512_ROWS(std::uint8_t)
IMAGINGKIT_AVX512_ROWS(float)

#undef IMAGINGKIT_AVX512_ROWS

}  // namespace imagingkit::resize
