// The resize's filtering driver: the loops of one level chosen once per
// call, the filtered-row cache, and the walk down the destination rows.
#include "ResizeConvolve.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "ResizeBlockPlan.h"
#include "ResizeRowKernels.h"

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

// Source pixels a row filter reads: up to the last one any column reaches.
std::size_t SourceColumns(const AxisCoefficients& columns) {
  int end = 0;
  for (int i = 0; i < columns.length(); ++i) end = std::max(end, columns.first[i] + columns.count[i]);
  return static_cast<std::size_t>(end);
}

// The source rows filtered along their length, by source row modulo the
// slot count. The rows one destination row reads are consecutive and never
// more than the slots, so they all sit in distinct slots together, while
// adjacent destination rows share the rows they have in common.
class FilteredRowCache {
 public:
  FilteredRowCache(std::size_t slots, std::size_t slotValues)
      : slots_(slots),
        slotValues_(slotValues),
        values_(CheckedProduct(slots, slotValues)),
        sourceRow_(slots, -1),
        rows_(slots),
        missingSource_(slots),
        missingOut_(slots) {}

  // The filtered rows first..first + count - 1, filtering those not held
  // with filter(sourceRows, outs, n) in one go.
  template <class Filter>
  const double* const* Rows(const std::uint8_t* src, int srcStep, int first, int count, Filter filter) {
    int missing = 0;
    for (int t = 0; t < count; ++t) {
      const int sourceRow = first + t;
      const std::size_t slot = static_cast<std::size_t>(sourceRow) % slots_;
      double* values = values_.data() + slot * slotValues_;
      if (sourceRow_[slot] != sourceRow) {
        missingSource_[static_cast<std::size_t>(missing)] = src + static_cast<std::ptrdiff_t>(sourceRow) * srcStep;
        missingOut_[static_cast<std::size_t>(missing)] = values;
        ++missing;
        sourceRow_[slot] = sourceRow;
      }
      rows_[static_cast<std::size_t>(t)] = values;
    }
    if (missing > 0) filter(missingSource_.data(), missingOut_.data(), missing);
    return rows_.data();
  }

 private:
  std::size_t slots_;
  std::size_t slotValues_;
  std::vector<double> values_;
  std::vector<int> sourceRow_;
  std::vector<const double*> rows_;
  std::vector<const std::uint8_t*> missingSource_;
  std::vector<double*> missingOut_;
};

template <class Sample, int Channels>
void Convolve(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, const AxisCoefficients& columns,
              const AxisCoefficients& rows) {
  const SimdLevel cap = MaximumSimdLevel();
  const SimdVariant<FilterRowsFunction>& filter = BestAllowedEntry(kFilterRowsVariants<Sample, Channels>, cap);

  const std::size_t rowValues = CheckedProduct(static_cast<std::size_t>(columns.length()), Channels);
  FilteredRowCache cache(static_cast<std::size_t>(std::max(rows.maxCount, 1)), CheckedSum(rowValues, kSpareValues));
  const std::size_t sourceValues = CheckedProduct(SourceColumns(columns), Channels);
  std::vector<double> widened;
  BlockPlan plan;
  if (filter.level >= SimdLevel::Avx512) {
    plan = BlockPlan::Make(columns, Channels, std::is_same_v<Sample, std::uint8_t>, sourceValues);
  }
  // The AVX2 filter, and the AVX-512 one without a plan, widen each source
  // row first.
  if (filter.level >= SimdLevel::Avx2 && plan.empty()) widened.resize(CheckedSum(sourceValues, kSpareValues));
  // Without a block plan the AVX-512 filter widens with the AVX2 loops, and
  // beside those the AVX2 mix measured faster than the AVX-512 one.
  const SimdLevel mixCap = filter.level >= SimdLevel::Avx512 && plan.empty() ? SimdLevel::Avx2 : cap;
  const MixRowsFunction mix = BestAllowedEntry(kMixRowsVariants<Sample>, mixCap).function;
  const RowFilterInput input{columns.first.data(), columns.count.data(), columns.offset.data(),
                             columns.weights.data(), columns.length(),   columns.maxCount,
                             sourceValues,           widened.data(),     plan.taps,
                             plan.blocks.size(),     plan.blocks.data(), plan.lines.data()};

  const auto filterRows = [&](const std::uint8_t* const* sources, double* const* outs, int n) {
    filter.function(input, sources, outs, n);
  };
  for (int j = 0; j < rows.length(); ++j) {
    const int count = rows.count[j];
    const double* const* filtered = cache.Rows(src, srcStep, rows.first[j], count, filterRows);
    const double* weights = rows.weights.data() + rows.offset[j];
    std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(j) * dstStep;
    const std::size_t done = mix(filtered, weights, count, rowValues, out);
    MixRowsPlainFrom<Sample>(filtered, weights, count, done, rowValues, out);
  }
}

}  // namespace

void ConvolveSeparable(PixelFormat format, const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
                       const AxisCoefficients& columns, const AxisCoefficients& rows) {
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
