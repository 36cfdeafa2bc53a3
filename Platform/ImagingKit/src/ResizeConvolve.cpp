#include "ResizeConvolve.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

namespace imagingkit::resize {

namespace {

std::size_t CheckedProduct(std::size_t a, std::size_t b) {
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) throw std::bad_alloc();
  return a * b;
}

std::size_t CheckedSum(std::size_t a, std::size_t b) {
  if (b > std::numeric_limits<std::size_t>::max() - a) throw std::bad_alloc();
  return a + b;
}

bool UseAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

// The AVX2 loops below form every value from the same products, summed in
// the same order, as the plain loops of SeparableConvolver; only the number
// of values worked on at once differs, so each result is the same double.
// The filtered rows and the widened source row carry spare values at their
// ends, so a 3-channel pixel can be read and written as four doubles.
constexpr std::size_t kSpareValues = 4;

// When both terms of a sum are NaN, the processor keeps the first operand's
// NaN, so which NaN a float result carries depends on the order the plain
// loops add in: the product first down the columns and in 3-channel rows,
// the running sum first in 1- and 4-channel rows. The compiler may swap the
// operands of an intrinsic add, so these fix them.
enum class First { Sum, Product };

template <First Order>
__attribute__((target("avx2"))) inline __m256d AddInOrder(__m256d sum, __m256d product) {
  __m256d result;
  if constexpr (Order == First::Product) {
    asm("vaddpd %[sum], %[product], %[result]" : [result] "=x"(result) : [sum] "x"(sum), [product] "x"(product));
  } else {
    asm("vaddpd %[product], %[sum], %[result]" : [result] "=x"(result) : [sum] "x"(sum), [product] "x"(product));
  }
  return result;
}

template <First Order>
__attribute__((target("avx2"))) inline double AddInOrder(double sum, double product) {
  double result;
  if constexpr (Order == First::Product) {
    asm("vaddsd %[sum], %[product], %[result]" : [result] "=x"(result) : [sum] "x"(sum), [product] "x"(product));
  } else {
    asm("vaddsd %[product], %[sum], %[result]" : [result] "=x"(result) : [sum] "x"(sum), [product] "x"(product));
  }
  return result;
}

// Source samples as doubles, converted once per source row rather than once
// per tap.
__attribute__((target("avx2"))) void WidenAvx2(const std::uint8_t* row, std::size_t values,
                                               double* out, std::uint8_t /*kind*/) {
  std::size_t v = 0;
  for (; v + 8 <= values; v += 8) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + v));
    _mm256_storeu_pd(out + v, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(eight)));
    _mm256_storeu_pd(out + v + 4, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(eight, 4))));
  }
  for (; v < values; ++v) out[v] = SampleAccess<std::uint8_t>::Load(row + v);
}

__attribute__((target("avx2"))) void WidenAvx2(const std::uint8_t* row, std::size_t values,
                                               double* out, float /*kind*/) {
  std::size_t v = 0;
  for (; v + 4 <= values; v += 4) {
    _mm256_storeu_pd(out + v, _mm256_cvtps_pd(_mm_loadu_ps(reinterpret_cast<const float*>(row + v * 4))));
  }
  for (; v < values; ++v) out[v] = SampleAccess<float>::Load(row + v * 4);
}

// One source row filtered along its length: each pixel's channels in one
// vector (the fourth lane of a 3-channel pixel is overwritten by the next).
// Taps is the count most pixels read, spelled out; others take the loop.
// Byte samples cannot make a NaN, so their sums need no fixed operand order,
// and start at the first product (0.0 + it differs only in a zero's sign).
template <class Sample, int Channels, int Taps>
__attribute__((target("avx2"))) void FilterPixelsAvx2(const double* widened,
                                                      const AxisCoefficients& columns, double* out) {
  constexpr First kOrder = Channels == 3 ? First::Product : First::Sum;
  constexpr bool kBytes = std::is_same_v<Sample, std::uint8_t>;
  const int length = columns.length();
  const int* first = columns.first.data();
  const int* count = columns.count.data();
  const std::size_t* offset = columns.offset.data();
  const double* weights = columns.weights.data();
  for (int i = 0; i < length; ++i) {
    const double* w = weights + offset[i];
    const double* pixel = widened + static_cast<std::ptrdiff_t>(first[i]) * Channels;
    const int taps = count[i];
    __m256d sum;
    if (Taps > 0 && taps == Taps) {
      if constexpr (kBytes) {
        sum = _mm256_mul_pd(_mm256_broadcast_sd(w), _mm256_loadu_pd(pixel));
        for (int t = 1; t < Taps; ++t) {
          sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_broadcast_sd(w + t),
                                                 _mm256_loadu_pd(pixel + t * Channels)));
        }
      } else {
        sum = _mm256_setzero_pd();
        for (int t = 0; t < Taps; ++t) {
          sum = AddInOrder<kOrder>(sum, _mm256_mul_pd(_mm256_broadcast_sd(w + t),
                                                      _mm256_loadu_pd(pixel + t * Channels)));
        }
      }
    } else {
      sum = _mm256_setzero_pd();
      for (int t = 0; t < taps; ++t, pixel += Channels) {
        sum = AddInOrder<kOrder>(sum, _mm256_mul_pd(_mm256_broadcast_sd(w + t), _mm256_loadu_pd(pixel)));
      }
    }
    _mm256_storeu_pd(out + static_cast<std::ptrdiff_t>(i) * Channels, sum);
  }
}

// Single-channel rows: four destination pixels at a time would need gathers,
// so the sums stay one by one, on the widened row.
template <class Sample, int Channels, int Taps>
__attribute__((target("avx2"))) std::enable_if_t<Channels == 1> FilterPixelsAvx2Gray(
    const double* widened, const AxisCoefficients& columns, double* out) {
  const int length = columns.length();
  for (int i = 0; i < length; ++i) {
    const double* w = columns.weights.data() + columns.offset[i];
    const double* pixel = widened + columns.first[i];
    double sum = 0.0;
    for (int t = 0; t < columns.count[i]; ++t) sum = AddInOrder<First::Sum>(sum, w[t] * pixel[t]);
    out[i] = sum;
  }
}

template <class Sample, int Channels>
__attribute__((target("avx2"))) void FilterRowAvx2(const double* widened,
                                                   const AxisCoefficients& columns, double* out) {
  if constexpr (Channels == 1) {
    FilterPixelsAvx2Gray<Sample, 1, 0>(widened, columns, out);
  } else {
    switch (columns.maxCount) {
      case 1: return FilterPixelsAvx2<Sample, Channels, 1>(widened, columns, out);
      case 2: return FilterPixelsAvx2<Sample, Channels, 2>(widened, columns, out);
      case 3: return FilterPixelsAvx2<Sample, Channels, 3>(widened, columns, out);
      case 4: return FilterPixelsAvx2<Sample, Channels, 4>(widened, columns, out);
      case 6: return FilterPixelsAvx2<Sample, Channels, 6>(widened, columns, out);
      default: return FilterPixelsAvx2<Sample, Channels, 0>(widened, columns, out);
    }
  }
}

// The filtered rows mixed down the columns, four values per vector. For
// bytes the sum starts at the first product instead of at 0.0 + it: the two
// differ only in the sign of a zero, which the rounding to a byte drops.
__attribute__((target("avx2"))) inline __m128i RoundToInts(__m256d value) {
  // max_pd returns its second operand for a NaN, as the plain store's
  // !(value > 0) does.
  value = _mm256_max_pd(value, _mm256_setzero_pd());
  value = _mm256_min_pd(value, _mm256_set1_pd(255.0));
  return _mm256_cvttpd_epi32(_mm256_add_pd(value, _mm256_set1_pd(0.5)));
}

template <int Taps>
__attribute__((target("avx2"))) void MixByteRowsAvx2(const double* const* rows, const double* weights,
                                                     int count, std::size_t values, std::uint8_t* out) {
  const int taps = Taps > 0 ? Taps : count;
  std::size_t v = 0;
  for (; v + 16 <= values; v += 16) {
    __m256d w = _mm256_broadcast_sd(weights);
    __m256d a0 = _mm256_mul_pd(w, _mm256_loadu_pd(rows[0] + v));
    __m256d a1 = _mm256_mul_pd(w, _mm256_loadu_pd(rows[0] + v + 4));
    __m256d a2 = _mm256_mul_pd(w, _mm256_loadu_pd(rows[0] + v + 8));
    __m256d a3 = _mm256_mul_pd(w, _mm256_loadu_pd(rows[0] + v + 12));
    for (int t = 1; t < taps; ++t) {
      w = _mm256_broadcast_sd(weights + t);
      const double* row = rows[t] + v;
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(w, _mm256_loadu_pd(row)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(w, _mm256_loadu_pd(row + 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(w, _mm256_loadu_pd(row + 8)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(w, _mm256_loadu_pd(row + 12)));
    }
    const __m128i low = _mm_packus_epi32(RoundToInts(a0), RoundToInts(a1));
    const __m128i high = _mm_packus_epi32(RoundToInts(a2), RoundToInts(a3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + v), _mm_packus_epi16(low, high));
  }
  for (; v < values; ++v) {
    double sum = 0.0;
    for (int t = 0; t < taps; ++t) sum += weights[t] * rows[t][v];
    SampleAccess<std::uint8_t>::Store(out + v, sum);
  }
}

__attribute__((target("avx2"))) void MixRowsAvx2(const double* const* rows, const double* weights,
                                                 int count, std::size_t values, std::uint8_t* out,
                                                 std::uint8_t /*kind*/) {
  switch (count) {
    case 1: return MixByteRowsAvx2<1>(rows, weights, count, values, out);
    case 2: return MixByteRowsAvx2<2>(rows, weights, count, values, out);
    case 3: return MixByteRowsAvx2<3>(rows, weights, count, values, out);
    case 4: return MixByteRowsAvx2<4>(rows, weights, count, values, out);
    case 6: return MixByteRowsAvx2<6>(rows, weights, count, values, out);
    default: return MixByteRowsAvx2<0>(rows, weights, count, values, out);
  }
}

// Floats keep the 0.0 + first product: the sign of a zero sum is stored.
// cvtpd_ps narrows as IEEE does, which is what the plain store spells out.
__attribute__((target("avx2"))) void MixRowsAvx2(const double* const* rows, const double* weights,
                                                 int count, std::size_t values, std::uint8_t* out,
                                                 float /*kind*/) {
  std::size_t v = 0;
  for (; v + 8 <= values; v += 8) {
    __m256d a0 = _mm256_setzero_pd();
    __m256d a1 = _mm256_setzero_pd();
    for (int t = 0; t < count; ++t) {
      const __m256d w = _mm256_broadcast_sd(weights + t);
      const double* row = rows[t] + v;
      a0 = AddInOrder<First::Product>(a0, _mm256_mul_pd(w, _mm256_loadu_pd(row)));
      a1 = AddInOrder<First::Product>(a1, _mm256_mul_pd(w, _mm256_loadu_pd(row + 4)));
    }
    float* at = reinterpret_cast<float*>(out + v * 4);
    _mm_storeu_ps(at, _mm256_cvtpd_ps(a0));
    _mm_storeu_ps(at + 4, _mm256_cvtpd_ps(a1));
  }
  for (; v < values; ++v) {
    double sum = 0.0;
    for (int t = 0; t < count; ++t) sum = AddInOrder<First::Product>(sum, weights[t] * rows[t][v]);
    SampleAccess<float>::Store(out + v * 4, sum);
  }
}

template <class Sample, int Channels>
class SeparableConvolver {
 public:
  using Access = SampleAccess<Sample>;
  static constexpr std::ptrdiff_t kPixelBytes = Channels * sizeof(Sample);

  SeparableConvolver(const AxisCoefficients& columns, const AxisCoefficients& rows)
      : columns_(columns),
        rows_(rows),
        rowValues_(CheckedProduct(static_cast<std::size_t>(columns.length()), Channels)),
        slots_(static_cast<std::size_t>(std::max(rows.maxCount, 1))),
        slotValues_(CheckedSum(rowValues_, kSpareValues)),
        cache_(CheckedProduct(slots_, slotValues_)),
        cachedRow_(slots_, -1),
        avx2_(UseAvx2()) {
    if (avx2_) {
      rowPointers_.resize(slots_);
      widened_.resize(CheckedSum(CheckedProduct(SourceColumns(columns), Channels), kSpareValues));
    } else {
      accumulator_.resize(rowValues_);
    }
  }

  void Run(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep) {
    if (avx2_) {
      RunAvx2(src, srcStep, dst, dstStep);
    } else {
      RunPlain(src, srcStep, dst, dstStep);
    }
  }

 private:
  // Source pixels a row filter reads: up to the last one any column reaches.
  static std::size_t SourceColumns(const AxisCoefficients& columns) {
    int end = 0;
    for (int i = 0; i < columns.length(); ++i) end = std::max(end, columns.first[i] + columns.count[i]);
    return static_cast<std::size_t>(end);
  }

  __attribute__((target("avx2"))) void RunAvx2(const std::uint8_t* src, int srcStep,
                                               std::uint8_t* dst, int dstStep) {
    for (int j = 0; j < rows_.length(); ++j) {
      const int count = rows_.count[j];
      // The rows of one destination row are consecutive and at most slots_,
      // so they sit in distinct slots together.
      for (int t = 0; t < count; ++t) {
        rowPointers_[static_cast<std::size_t>(t)] = FilteredRowAvx2(src, srcStep, rows_.first[j] + t);
      }
      MixRowsAvx2(rowPointers_.data(), rows_.weights.data() + rows_.offset[j], count, rowValues_,
                  dst + static_cast<std::ptrdiff_t>(j) * dstStep, Sample{});
    }
  }

  __attribute__((target("avx2"))) const double* FilteredRowAvx2(const std::uint8_t* src, int srcStep,
                                                                int sourceRow) {
    const std::size_t slot = static_cast<std::size_t>(sourceRow) % slots_;
    double* values = cache_.data() + slot * slotValues_;
    if (cachedRow_[slot] != sourceRow) {
      WidenAvx2(src + static_cast<std::ptrdiff_t>(sourceRow) * srcStep, widened_.size() - kSpareValues,
                widened_.data(), Sample{});
      FilterRowAvx2<Sample, Channels>(widened_.data(), columns_, values);
      cachedRow_[slot] = sourceRow;
    }
    return values;
  }

  void RunPlain(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep) {
    for (int j = 0; j < rows_.length(); ++j) {
      std::fill(accumulator_.begin(), accumulator_.end(), 0.0);
      const double* weights = rows_.weights.data() + rows_.offset[j];
      for (int t = 0; t < rows_.count[j]; ++t) {
        const int sourceRow = rows_.first[j] + t;
        const double* filtered = FilteredRow(src, srcStep, sourceRow);
        const double weight = weights[t];
        for (std::size_t v = 0; v < rowValues_; ++v) accumulator_[v] += weight * filtered[v];
      }
      std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(j) * dstStep;
      for (std::size_t v = 0; v < rowValues_; ++v) {
        Access::Store(out + static_cast<std::ptrdiff_t>(v) * sizeof(Sample), accumulator_[v]);
      }
    }
  }

  // The rows one destination row reads are consecutive and never more than
  // slots_, so keying the cache by row modulo slots_ keeps all of them while
  // adjacent destination rows share the rows they have in common.
  const double* FilteredRow(const std::uint8_t* src, int srcStep, int sourceRow) {
    const std::size_t slot = static_cast<std::size_t>(sourceRow) % slots_;
    double* values = cache_.data() + slot * slotValues_;
    if (cachedRow_[slot] != sourceRow) {
      FilterRow(src + static_cast<std::ptrdiff_t>(sourceRow) * srcStep, values);
      cachedRow_[slot] = sourceRow;
    }
    return values;
  }

  void FilterRow(const std::uint8_t* row, double* out) const {
    for (int i = 0; i < columns_.length(); ++i) {
      const double* weights = columns_.weights.data() + columns_.offset[i];
      const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(columns_.first[i]) * kPixelBytes;
      double sum[Channels] = {};
      for (int t = 0; t < columns_.count[i]; ++t, pixel += kPixelBytes) {
        for (int c = 0; c < Channels; ++c) {
          sum[c] += weights[t] * Access::Load(pixel + c * static_cast<std::ptrdiff_t>(sizeof(Sample)));
        }
      }
      for (int c = 0; c < Channels; ++c) out[static_cast<std::size_t>(i) * Channels + c] = sum[c];
    }
  }

  const AxisCoefficients& columns_;
  const AxisCoefficients& rows_;
  std::size_t rowValues_;
  std::size_t slots_;
  std::size_t slotValues_;  // rowValues_ and the spare values
  std::vector<double> cache_;
  std::vector<int> cachedRow_;
  bool avx2_;
  std::vector<double> accumulator_;              // plain path
  std::vector<const double*> rowPointers_;       // AVX2 path
  std::vector<double> widened_;                  // AVX2 path
};

template <class Sample, int Channels>
void Convolve(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
              const AxisCoefficients& columns, const AxisCoefficients& rows) {
  SeparableConvolver<Sample, Channels>(columns, rows).Run(src, srcStep, dst, dstStep);
}

}  // namespace

void ConvolveSeparable(PixelFormat format, const std::uint8_t* src, int srcStep,
                       std::uint8_t* dst, int dstStep, const AxisCoefficients& columns,
                       const AxisCoefficients& rows) {
  const bool bytes = format.kind == SampleKind::Byte;
  switch (format.channels) {
    case 1:
      return bytes ? Convolve<std::uint8_t, 1>(src, srcStep, dst, dstStep, columns, rows)
                   : Convolve<float, 1>(src, srcStep, dst, dstStep, columns, rows);
    case 3:
      return bytes ? Convolve<std::uint8_t, 3>(src, srcStep, dst, dstStep, columns, rows)
                   : Convolve<float, 3>(src, srcStep, dst, dstStep, columns, rows);
    case 4:
      return bytes ? Convolve<std::uint8_t, 4>(src, srcStep, dst, dstStep, columns, rows)
                   : Convolve<float, 4>(src, srcStep, dst, dstStep, columns, rows);
    default:
      return;
  }
}

}  // namespace imagingkit::resize
