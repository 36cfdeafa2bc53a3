// The resize's row loops for the Avx2 level: four doubles per vector.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ResizeRowKernels.h"
#include "ResizeRowsVector.h"
#include "VectorAvx2.h"

namespace imagingkit::resize {

namespace {

struct Avx2 : avx2::Doubles4 {
  static void StoreBytes(std::uint8_t* out, __m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i low = _mm_packus_epi32(a, b);
    const __m128i high = _mm_packus_epi32(c, d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
  }
  static void StoreFloats(std::uint8_t* out, Doubles a) {
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm256_cvtpd_ps(a));
  }
};

// Source samples as doubles, converted once per source row rather than once
// per tap.
void Widen(const std::uint8_t* row, std::size_t values, double* out, std::uint8_t /*kind*/) {
  std::size_t v = 0;
  for (; v + 8 <= values; v += 8) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + v));
    _mm256_storeu_pd(out + v, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(eight)));
    _mm256_storeu_pd(out + v + 4, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(eight, 4))));
  }
  for (; v < values; ++v) out[v] = row[v];
}

void Widen(const std::uint8_t* row, std::size_t values, double* out, float /*kind*/) {
  std::size_t v = 0;
  for (; v + 4 <= values; v += 4) {
    _mm256_storeu_pd(out + v, _mm256_cvtps_pd(_mm_loadu_ps(reinterpret_cast<const float*>(row + v * 4))));
  }
  for (; v < values; ++v) {
    float value;
    std::memcpy(&value, row + v * 4, sizeof value);
    out[v] = value;
  }
}

// One widened row filtered along its length: each pixel's channels in one
// vector (the fourth lane of a 3-channel pixel is overwritten by the next).
// Taps is the count most pixels read, spelled out; others take the loop.
// Byte samples cannot make a NaN, and their sums start at the first product
// (0.0 + it differs only in a zero's sign, which the rounding drops).
// The coefficients are held in locals: the vector stores may alias anything
// and would otherwise force their reload for every pixel.
template <bool Bytes, int Channels, int Taps>
void FilterPixels(const double* widened, const RowFilterInput& input, double* out) {
  const int length = input.length;
  const int* const first = input.first;
  const int* const count = input.count;
  const std::size_t* const offset = input.offset;
  const double* const weights = input.weights;
  for (int i = 0; i < length; ++i) {
    const double* w = weights + offset[i];
    const double* pixel = widened + static_cast<std::ptrdiff_t>(first[i]) * Channels;
    const int taps = count[i];
    __m256d sum;
    if (Taps > 0 && taps == Taps) {
      if constexpr (Bytes) {
        sum = _mm256_mul_pd(_mm256_broadcast_sd(w), _mm256_loadu_pd(pixel));
        for (int t = 1; t < Taps; ++t) {
          sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_broadcast_sd(w + t), _mm256_loadu_pd(pixel + t * Channels)));
        }
      } else {
        sum = _mm256_setzero_pd();
        for (int t = 0; t < Taps; ++t) {
          sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_broadcast_sd(w + t), _mm256_loadu_pd(pixel + t * Channels)));
        }
      }
    } else {
      sum = _mm256_setzero_pd();
      for (int t = 0; t < taps; ++t, pixel += Channels) {
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_broadcast_sd(w + t), _mm256_loadu_pd(pixel)));
      }
    }
    _mm256_storeu_pd(out + static_cast<std::ptrdiff_t>(i) * Channels, sum);
  }
}

// Single-channel rows: four destination pixels at a time would need gathers,
// so the sums stay one by one, on the widened row.
void FilterGrayPixels(const double* widened, const RowFilterInput& input, double* out) {
  for (int i = 0; i < input.length; ++i) {
    const double* w = input.weights + input.offset[i];
    const double* pixel = widened + input.first[i];
    double sum = 0.0;
    for (int t = 0; t < input.count[i]; ++t) sum += w[t] * pixel[t];
    out[i] = sum;
  }
}

template <bool Bytes, int Channels>
void FilterRow(const double* widened, const RowFilterInput& input, double* out) {
  if constexpr (Channels == 1) {
    FilterGrayPixels(widened, input, out);
  } else {
    switch (input.maxCount) {
      case 1: return FilterPixels<Bytes, Channels, 1>(widened, input, out);
      case 2: return FilterPixels<Bytes, Channels, 2>(widened, input, out);
      case 3: return FilterPixels<Bytes, Channels, 3>(widened, input, out);
      case 4: return FilterPixels<Bytes, Channels, 4>(widened, input, out);
      case 6: return FilterPixels<Bytes, Channels, 6>(widened, input, out);
      default: return FilterPixels<Bytes, Channels, 0>(widened, input, out);
    }
  }
}

}  // namespace

template <class Sample, int Channels>
void FilterRowsAvx2(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs, int n) {
  for (int r = 0; r < n; ++r) {
    Widen(rows[r], input.sourceValues, input.widened, Sample{});
    FilterRow<sizeof(Sample) == 1, Channels>(input.widened, input, outs[r]);
  }
}

template <class Sample>
std::size_t MixRowsAvx2(const double* const* rows, const double* weights, int count, std::size_t values,
                        std::uint8_t* out) {
  return MixRows<Avx2, Sample>(rows, weights, count, values, out);
}

#define IMAGINGKIT_AVX2_ROWS(Sample)                                                                          \
  template void FilterRowsAvx2<Sample, 1>(const RowFilterInput&, const std::uint8_t* const*, double* const*, int); \
  template void FilterRowsAvx2<Sample, 3>(const RowFilterInput&, const std::uint8_t* const*, double* const*, int); \
  template void FilterRowsAvx2<Sample, 4>(const RowFilterInput&, const std::uint8_t* const*, double* const*, int); \
  template std::size_t MixRowsAvx2<Sample>(const double* const*, const double*, int, std::size_t, std::uint8_t*);

IMAGINGKIT_AVX2_ROWS(std::uint8_t)
IMAGINGKIT_AVX2_ROWS(float)

#undef IMAGINGKIT_AVX2_ROWS

}  // namespace imagingkit::resize
