#include "ResizeConvolve.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

namespace imagingkit::resize {

namespace {

std::size_t CheckedProduct(std::size_t a, std::size_t b) {
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) throw std::bad_alloc();
  return a * b;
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
        cache_(CheckedProduct(slots_, rowValues_)),
        cachedRow_(slots_, -1),
        accumulator_(rowValues_) {}

  void Run(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep) {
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

 private:
  // The rows one destination row reads are consecutive and never more than
  // slots_, so keying the cache by row modulo slots_ keeps all of them while
  // adjacent destination rows share the rows they have in common.
  const double* FilteredRow(const std::uint8_t* src, int srcStep, int sourceRow) {
    const std::size_t slot = static_cast<std::size_t>(sourceRow) % slots_;
    double* values = cache_.data() + slot * rowValues_;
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
  std::vector<double> cache_;
  std::vector<int> cachedRow_;
  std::vector<double> accumulator_;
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
