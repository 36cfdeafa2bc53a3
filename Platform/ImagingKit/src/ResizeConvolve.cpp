#include "ResizeConvolve.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "ImagingKit/SimdLevel.h"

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

// The processor's features are looked up once; the kit's SIMD cap is read on
// every call (each call builds one convolver).
bool UseAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported && SimdLevelAllowed(SimdLevel::Avx2);
}

bool UseAvx512() {
  static const bool supported =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512vbmi");
  return supported && SimdLevelAllowed(SimdLevel::Avx512);
}

#define IMAGINGKIT_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

// The AVX2 loops below form every value from the same products, summed in
// the same order, as the plain loops of SeparableConvolver; only the number
// of values worked on at once differs, so each result is the same double.
// The filtered rows and the widened source row carry spare values at their
// ends, so a 3-channel pixel can be read and written as four doubles.
// The AVX-512 row filter writes whole blocks of eight values, so up to seven
// past the row's last value.
constexpr std::size_t kSpareValues = 8;

// When both terms of a sum are NaN, the processor keeps the first operand's
// NaN, so which NaN a float result carries depends on the operand order.
// Every path adds the product first down the columns and in 3-channel rows,
// the running sum first in 1- and 4-channel rows. The compiler may swap the
// operands of an add, so the vector loops fix them with the asm below and
// the plain loops with AddInOrderPlain.
enum class First { Sum, Product };

// Every value added here is a quiet NaN or a number (products, sums and
// widened floats are never signalling), and with at most one NaN term either
// order gives the same bits, so only a NaN first operand needs spelling out.
template <First Order>
inline double AddInOrderPlain(double sum, double product) {
  const double first = Order == First::Product ? product : sum;
  return std::isnan(first) ? first : sum + product;
}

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


// ---- AVX-512: eight destination values per vector -------------------------
//
// The row filter works on blocks of eight consecutive values of the filtered
// row (channels of up to four pixels). A block's source samples lie in one
// window read straight from the source row (64 bytes, or 32 floats), and per
// tap a permutation picks each value's sample out of it, so the source row is
// not widened first. Every value is still the sum of the same products in
// the same tap order as in the plain loop: a value whose pixel has fewer taps
// than the block's widest skips the others (floats: by a masked add; bytes:
// by a weight of 0, which adds +0 and can only change the sign of a zero,
// which the rounding to a byte drops).
constexpr int kBlockValues = 8;
constexpr int kMostTaps = 8;

// GCC 12's AVX-512 intrinsics pass a deliberately undefined vector as the
// unused merge operand, which -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct BlockPlan {
  struct alignas(64) TapLine {
    std::uint8_t picks[64];  // bytes: vpermb index in byte 8k; floats: int32 k
    double weights[kBlockValues];
  };
  struct Block {
    std::int64_t base;        // first source sample of the window
    std::uint64_t loadMask;   // samples of the window inside the read part of the row
    std::uint8_t useTap[kMostTaps];  // values that have tap t
  };
  int taps = 0;
  std::vector<Block> blocks;
  std::vector<TapLine> lines;  // taps per block

  // Empty when a block's samples do not fit one window or pixels read too
  // many taps; the caller then keeps the AVX2 loops.
  static BlockPlan Make(const AxisCoefficients& columns, int channels, bool bytes,
                        std::size_t sourceValues) {
    BlockPlan plan;
    const int window = bytes ? 64 : 32;
    const int taps = std::max(columns.maxCount, 1);
    if (taps > kMostTaps) return plan;
    const std::size_t values = static_cast<std::size_t>(columns.length()) * static_cast<std::size_t>(channels);
    const std::size_t blockCount = (values + kBlockValues - 1) / kBlockValues;
    std::vector<Block> blocks(blockCount);
    std::vector<TapLine> lines(blockCount * static_cast<std::size_t>(taps));
    for (std::size_t b = 0; b < blockCount; ++b) {
      std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
      std::int64_t highest = -1;
      for (int k = 0; k < kBlockValues; ++k) {
        const std::size_t v = b * kBlockValues + static_cast<std::size_t>(k);
        if (v >= values) break;
        const std::size_t i = v / static_cast<std::size_t>(channels);
        const std::int64_t c = static_cast<std::int64_t>(v % static_cast<std::size_t>(channels));
        const std::int64_t from = static_cast<std::int64_t>(columns.first[i]) * channels + c;
        lowest = std::min(lowest, from);
        highest = std::max(highest, from + static_cast<std::int64_t>(columns.count[i] - 1) * channels);
      }
      if (highest < 0) lowest = highest = 0;
      if (highest - lowest >= window) return plan;
      Block& block = blocks[b];
      block.base = lowest;
      const std::int64_t inside = static_cast<std::int64_t>(sourceValues) - lowest;
      block.loadMask = inside >= 64 ? ~0ULL : (inside <= 0 ? 0ULL : (1ULL << inside) - 1);
      std::memset(block.useTap, 0, sizeof block.useTap);
      for (int t = 0; t < taps; ++t) {
        TapLine& line = lines[b * static_cast<std::size_t>(taps) + static_cast<std::size_t>(t)];
        std::memset(line.picks, 0, sizeof line.picks);
        for (int k = 0; k < kBlockValues; ++k) {
          line.weights[k] = 0.0;
          const std::size_t v = b * kBlockValues + static_cast<std::size_t>(k);
          if (v >= values) continue;
          const std::size_t i = v / static_cast<std::size_t>(channels);
          if (t >= columns.count[i]) continue;
          const std::int64_t c = static_cast<std::int64_t>(v % static_cast<std::size_t>(channels));
          const auto pick = static_cast<std::uint32_t>(
              static_cast<std::int64_t>(columns.first[i] + t) * channels + c - lowest);
          if (bytes) {
            line.picks[8 * k] = static_cast<std::uint8_t>(pick);
          } else {
            std::memcpy(line.picks + 4 * k, &pick, sizeof pick);
          }
          line.weights[k] = columns.weights[columns.offset[i] + static_cast<std::size_t>(t)];
          block.useTap[t] = static_cast<std::uint8_t>(block.useTap[t] | (1u << k));
        }
      }
    }
    plan.taps = taps;
    plan.blocks = std::move(blocks);
    plan.lines = std::move(lines);
    return plan;
  }

  bool empty() const { return taps == 0; }
};

template <First Order>
IMAGINGKIT_AVX512 inline __m512d AddInOrderMasked(__m512d sum, __m512d product, __mmask8 lanes) {
  if constexpr (Order == First::Product) {
    asm("vaddpd %[sum], %[product], %[acc]%{%[k]%}"
        : [acc] "+v"(sum) : [sum] "v"(sum), [product] "v"(product), [k] "Yk"(lanes));
  } else {
    asm("vaddpd %[product], %[sum], %[acc]%{%[k]%}"
        : [acc] "+v"(sum) : [sum] "v"(sum), [product] "v"(product), [k] "Yk"(lanes));
  }
  return sum;
}

template <First Order>
IMAGINGKIT_AVX512 inline __m512d AddInOrder512(__m512d sum, __m512d product) {
  __m512d result;
  if constexpr (Order == First::Product) {
    asm("vaddpd %[sum], %[product], %[result]" : [result] "=v"(result) : [sum] "v"(sum), [product] "v"(product));
  } else {
    asm("vaddpd %[product], %[sum], %[result]" : [result] "=v"(result) : [sum] "v"(sum), [product] "v"(product));
  }
  return result;
}

// One or two source rows per pass over the plan: a second row shares the
// plan's loads, which come from the cache levels beyond the first.
template <int Taps, int Rows>
IMAGINGKIT_AVX512 void FilterBlocksAvx512(const std::uint8_t* const* rows, const BlockPlan& plan,
                                          double* const* outs, std::uint8_t /*kind*/,
                                          std::integral_constant<int, 0> /*order*/) {
  const __mmask64 lowBytes = 0x0101010101010101ULL;
  const std::size_t blocks = plan.blocks.size();
  const BlockPlan::Block* block = plan.blocks.data();
  const BlockPlan::TapLine* line = plan.lines.data();
  const std::uint8_t* row[Rows];
  double* out[Rows];
  for (int r = 0; r < Rows; ++r) {
    row[r] = rows[r];
    out[r] = outs[r];
  }
  for (std::size_t b = 0; b < blocks; ++b, ++block, line += Taps) {
    __m512i window[Rows];
    __m512d sum[Rows];
    for (int r = 0; r < Rows; ++r) window[r] = _mm512_maskz_loadu_epi8(block->loadMask, row[r] + block->base);
    for (int t = 0; t < Taps; ++t) {
      const __m512i picks = _mm512_load_si512(line[t].picks);
      const __m512d weights = _mm512_load_pd(line[t].weights);
      for (int r = 0; r < Rows; ++r) {
        const __m512d product =
            _mm512_mul_pd(weights, _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi8(lowBytes, picks, window[r])));
        sum[r] = t == 0 ? product : _mm512_add_pd(sum[r], product);
      }
    }
    for (int r = 0; r < Rows; ++r) _mm512_storeu_pd(out[r] + b * kBlockValues, sum[r]);
  }
}

template <int Taps, int Rows, int OrderValue>
IMAGINGKIT_AVX512 void FilterBlocksAvx512(const std::uint8_t* const* rows, const BlockPlan& plan,
                                          double* const* outs, float /*kind*/,
                                          std::integral_constant<int, OrderValue> /*order*/) {
  constexpr First kOrder = static_cast<First>(OrderValue);
  const std::size_t blocks = plan.blocks.size();
  const BlockPlan::Block* block = plan.blocks.data();
  const BlockPlan::TapLine* line = plan.lines.data();
  const float* row[Rows];
  double* out[Rows];
  for (int r = 0; r < Rows; ++r) {
    row[r] = reinterpret_cast<const float*>(rows[r]);
    out[r] = outs[r];
  }
  for (std::size_t b = 0; b < blocks; ++b, ++block, line += Taps) {
    const auto lowMask = static_cast<__mmask16>(block->loadMask);
    const auto highMask = static_cast<__mmask16>(block->loadMask >> 16);
    __m512 low[Rows], high[Rows];
    __m512d sum[Rows];
    for (int r = 0; r < Rows; ++r) {
      low[r] = _mm512_maskz_loadu_ps(lowMask, row[r] + block->base);
      high[r] = _mm512_maskz_loadu_ps(highMask, row[r] + block->base + 16);
      sum[r] = _mm512_setzero_pd();
    }
    for (int t = 0; t < Taps; ++t) {
      const __m512i picks = _mm512_load_si512(line[t].picks);
      const __m512d weights = _mm512_load_pd(line[t].weights);
      const __mmask8 lanes = block->useTap[t];
      for (int r = 0; r < Rows; ++r) {
        const __m512 picked = _mm512_permutex2var_ps(low[r], picks, high[r]);
        const __m512d product = _mm512_mul_pd(weights, _mm512_cvtps_pd(_mm512_castps512_ps256(picked)));
        sum[r] = AddInOrderMasked<kOrder>(sum[r], product, lanes);
      }
    }
    for (int r = 0; r < Rows; ++r) _mm512_storeu_pd(out[r] + b * kBlockValues, sum[r]);
  }
}

template <class Sample, int Channels, int Rows>
IMAGINGKIT_AVX512 void FilterRowsAvx512(const std::uint8_t* const* rows, const BlockPlan& plan,
                                        double* const* outs) {
  using Order = std::conditional_t<std::is_same_v<Sample, std::uint8_t>, std::integral_constant<int, 0>,
                                   std::integral_constant<int, static_cast<int>(Channels == 3 ? First::Product
                                                                                             : First::Sum)>>;
  switch (plan.taps) {
    case 1: return FilterBlocksAvx512<1, Rows>(rows, plan, outs, Sample{}, Order{});
    case 2: return FilterBlocksAvx512<2, Rows>(rows, plan, outs, Sample{}, Order{});
    case 3: return FilterBlocksAvx512<3, Rows>(rows, plan, outs, Sample{}, Order{});
    case 4: return FilterBlocksAvx512<4, Rows>(rows, plan, outs, Sample{}, Order{});
    case 5: return FilterBlocksAvx512<5, Rows>(rows, plan, outs, Sample{}, Order{});
    case 6: return FilterBlocksAvx512<6, Rows>(rows, plan, outs, Sample{}, Order{});
    case 7: return FilterBlocksAvx512<7, Rows>(rows, plan, outs, Sample{}, Order{});
    default: return FilterBlocksAvx512<8, Rows>(rows, plan, outs, Sample{}, Order{});
  }
}

IMAGINGKIT_AVX512 inline __m256i RoundToInts512(__m512d value) {
  value = _mm512_max_pd(value, _mm512_setzero_pd());
  value = _mm512_min_pd(value, _mm512_set1_pd(255.0));
  return _mm512_cvttpd_epi32(_mm512_add_pd(value, _mm512_set1_pd(0.5)));
}

template <int Taps>
IMAGINGKIT_AVX512 void MixByteRowsAvx512(const double* const* rows, const double* weights, int count,
                                         std::size_t values, std::uint8_t* out) {
  const int taps = Taps > 0 ? Taps : count;
  std::size_t v = 0;
  for (; v + 32 <= values; v += 32) {
    __m512d w = _mm512_set1_pd(weights[0]);
    __m512d a0 = _mm512_mul_pd(w, _mm512_loadu_pd(rows[0] + v));
    __m512d a1 = _mm512_mul_pd(w, _mm512_loadu_pd(rows[0] + v + 8));
    __m512d a2 = _mm512_mul_pd(w, _mm512_loadu_pd(rows[0] + v + 16));
    __m512d a3 = _mm512_mul_pd(w, _mm512_loadu_pd(rows[0] + v + 24));
    for (int t = 1; t < taps; ++t) {
      w = _mm512_set1_pd(weights[t]);
      const double* row = rows[t] + v;
      a0 = _mm512_add_pd(a0, _mm512_mul_pd(w, _mm512_loadu_pd(row)));
      a1 = _mm512_add_pd(a1, _mm512_mul_pd(w, _mm512_loadu_pd(row + 8)));
      a2 = _mm512_add_pd(a2, _mm512_mul_pd(w, _mm512_loadu_pd(row + 16)));
      a3 = _mm512_add_pd(a3, _mm512_mul_pd(w, _mm512_loadu_pd(row + 24)));
    }
    // Each value is within 0..255 after the rounding, so narrowing keeps it.
    const __m512i low = _mm512_inserti64x4(_mm512_castsi256_si512(RoundToInts512(a0)), RoundToInts512(a1), 1);
    const __m512i high = _mm512_inserti64x4(_mm512_castsi256_si512(RoundToInts512(a2)), RoundToInts512(a3), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + v), _mm512_cvtepi32_epi8(low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + v + 16), _mm512_cvtepi32_epi8(high));
  }
  for (; v < values; ++v) {
    double sum = 0.0;
    for (int t = 0; t < taps; ++t) sum += weights[t] * rows[t][v];
    SampleAccess<std::uint8_t>::Store(out + v, sum);
  }
}

IMAGINGKIT_AVX512 void MixRowsAvx512(const double* const* rows, const double* weights, int count,
                                     std::size_t values, std::uint8_t* out, std::uint8_t /*kind*/) {
  switch (count) {
    case 1: return MixByteRowsAvx512<1>(rows, weights, count, values, out);
    case 2: return MixByteRowsAvx512<2>(rows, weights, count, values, out);
    case 3: return MixByteRowsAvx512<3>(rows, weights, count, values, out);
    case 4: return MixByteRowsAvx512<4>(rows, weights, count, values, out);
    case 6: return MixByteRowsAvx512<6>(rows, weights, count, values, out);
    default: return MixByteRowsAvx512<0>(rows, weights, count, values, out);
  }
}

IMAGINGKIT_AVX512 void MixRowsAvx512(const double* const* rows, const double* weights, int count,
                                     std::size_t values, std::uint8_t* out, float /*kind*/) {
  std::size_t v = 0;
  for (; v + 16 <= values; v += 16) {
    __m512d a0 = _mm512_setzero_pd();
    __m512d a1 = _mm512_setzero_pd();
    for (int t = 0; t < count; ++t) {
      const __m512d w = _mm512_set1_pd(weights[t]);
      const double* row = rows[t] + v;
      a0 = AddInOrder512<First::Product>(a0, _mm512_mul_pd(w, _mm512_loadu_pd(row)));
      a1 = AddInOrder512<First::Product>(a1, _mm512_mul_pd(w, _mm512_loadu_pd(row + 8)));
    }
    float* at = reinterpret_cast<float*>(out + v * 4);
    _mm256_storeu_ps(at, _mm512_cvtpd_ps(a0));
    _mm256_storeu_ps(at + 8, _mm512_cvtpd_ps(a1));
  }
  for (; v < values; ++v) {
    double sum = 0.0;
    for (int t = 0; t < count; ++t) sum = AddInOrder<First::Product>(sum, weights[t] * rows[t][v]);
    SampleAccess<float>::Store(out + v * 4, sum);
  }
}

#pragma GCC diagnostic pop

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
    if (avx2_ && UseAvx512()) {
      plan_ = BlockPlan::Make(columns, Channels, std::is_same_v<Sample, std::uint8_t>,
                              CheckedProduct(SourceColumns(columns), Channels));
    }
    if (!plan_.empty()) {
      rowPointers_.resize(slots_);
    } else if (avx2_) {
      rowPointers_.resize(slots_);
      widened_.resize(CheckedSum(CheckedProduct(SourceColumns(columns), Channels), kSpareValues));
    } else {
      accumulator_.resize(rowValues_);
    }
  }

  void Run(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep) {
    if (!plan_.empty()) {
      RunAvx512(src, srcStep, dst, dstStep);
    } else if (avx2_) {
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

  IMAGINGKIT_AVX512 void RunAvx512(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep) {
    for (int j = 0; j < rows_.length(); ++j) {
      const int count = rows_.count[j];
      // Float rows not yet filtered go through the plan two at a time; for
      // byte rows that measured slower than one at a time.
      constexpr int kTogether = std::is_same_v<Sample, float> ? 2 : 1;
      const std::uint8_t* pending[2];
      double* pendingOut[2];
      int waiting = 0;
      for (int t = 0; t < count; ++t) {
        const int sourceRow = rows_.first[j] + t;
        const std::size_t slot = static_cast<std::size_t>(sourceRow) % slots_;
        double* values = cache_.data() + slot * slotValues_;
        if (cachedRow_[slot] != sourceRow) {
          pending[waiting] = src + static_cast<std::ptrdiff_t>(sourceRow) * srcStep;
          pendingOut[waiting] = values;
          if (++waiting == kTogether) {
            FilterRowsAvx512<Sample, Channels, kTogether>(pending, plan_, pendingOut);
            waiting = 0;
          }
          cachedRow_[slot] = sourceRow;
        }
        rowPointers_[static_cast<std::size_t>(t)] = values;
      }
      if (waiting > 0) FilterRowsAvx512<Sample, Channels, 1>(pending, plan_, pendingOut);
      MixRowsAvx512(rowPointers_.data(), rows_.weights.data() + rows_.offset[j], count, rowValues_,
                    dst + static_cast<std::ptrdiff_t>(j) * dstStep, Sample{});
    }
  }

  void RunPlain(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep) {
    for (int j = 0; j < rows_.length(); ++j) {
      std::fill(accumulator_.begin(), accumulator_.end(), 0.0);
      const double* weights = rows_.weights.data() + rows_.offset[j];
      for (int t = 0; t < rows_.count[j]; ++t) {
        const int sourceRow = rows_.first[j] + t;
        const double* filtered = FilteredRow(src, srcStep, sourceRow);
        const double weight = weights[t];
        for (std::size_t v = 0; v < rowValues_; ++v) {
          accumulator_[v] = AddInOrderPlain<First::Product>(accumulator_[v], weight * filtered[v]);
        }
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
    constexpr First kOrder = Channels == 3 ? First::Product : First::Sum;
    for (int i = 0; i < columns_.length(); ++i) {
      const double* weights = columns_.weights.data() + columns_.offset[i];
      const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(columns_.first[i]) * kPixelBytes;
      double sum[Channels] = {};
      for (int t = 0; t < columns_.count[i]; ++t, pixel += kPixelBytes) {
        for (int c = 0; c < Channels; ++c) {
          sum[c] = AddInOrderPlain<kOrder>(
              sum[c], weights[t] * Access::Load(pixel + c * static_cast<std::ptrdiff_t>(sizeof(Sample))));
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
  BlockPlan plan_;                               // AVX-512 path, when not empty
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
