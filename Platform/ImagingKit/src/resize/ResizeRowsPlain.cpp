// The resize's plain row loops, which every vector level matches.
#include <cstddef>
#include <cstdint>

#include "ResizeRowKernels.h"
#include "ResizeSamples.h"

namespace imagingkit::resize {

// For each of the n rows, destination pixel i sums count[i] source pixels starting at pixel
// first[i], with weights from weights + offset[i]. The sums are written unrounded, as doubles
// interleaved by channel; for example, with 3 float channels and first[i] = 5, reading starts 5 *
// 12 = 60 bytes into the row.
template <class Sample, int Channels>
void FilterRowsPlain(const RowFilterInput& input, const std::uint8_t* const* rows, double* const* outs, int n) {
  using Access = SampleAccess<Sample>;
  // For example, 3 channels of float give 12 bytes per pixel, and 4 channels of bytes give 4.
  constexpr std::ptrdiff_t kPixelBytes = Channels * sizeof(Sample);
  for (int r = 0; r < n; ++r) {
    for (int i = 0; i < input.length; ++i) {
      const double* weights = input.weights + input.offset[i];
      const std::uint8_t* pixel = rows[r] + static_cast<std::ptrdiff_t>(input.first[i]) * kPixelBytes;
      // Sums start at zero for each pixel, so a pixel with a count of 0 gets zeros.
      double sum[Channels] = {};
      for (int t = 0; t < input.count[i]; ++t, pixel += kPixelBytes) {
        for (int c = 0; c < Channels; ++c) {
          sum[c] += weights[t] * Access::Load(pixel + c * static_cast<std::ptrdiff_t>(sizeof(Sample)));
        }
      }
      // Each output row holds length * Channels doubles; channel c of pixel i sits at i * Channels
      // + c.
      for (int c = 0; c < Channels; ++c) outs[r][static_cast<std::size_t>(i) * Channels + c] = sum[c];
    }
  }
}

// Mixes count widened rows with their weights for the values in [begin, end) only. Each sum goes
// through SampleAccess::Store, which rounds and clamps bytes to 0..255 or narrows floats, so a
// caller can finish from any value onward.
template <class Sample>
void MixRowsPlainFrom(const double* const* rows, const double* weights, int count, std::size_t begin,
                      std::size_t end, std::uint8_t* out) {
  for (std::size_t v = begin; v < end; ++v) {
    double sum = 0.0;
    // The sum starts at 0.0 before the first product, as the vector float mix also does.
    for (int t = 0; t < count; ++t) sum += weights[t] * rows[t][v];
    // Values are sizeof(Sample) bytes apart in out: the float value v starts at byte 4 * v.
    SampleAccess<Sample>::Store(out + v * sizeof(Sample), sum);
  }
}

template <class Sample>
std::size_t MixRowsPlain(const double* const* rows, const double* weights, int count, std::size_t values,
                         std::uint8_t* out) {
  MixRowsPlainFrom<Sample>(rows, weights, count, 0, values, out);
  // Every value is written here, so the count returned is all of them.
  return values;
}

#define IMAGINGKIT_PLAIN_ROWS(Sample)                                                                         \
  template void FilterRowsPlain<Sample, 1>(const RowFilterInput&, const std::uint8_t* const*, double* const*, \
                                           int);                                                              \
  template void FilterRowsPlain<Sample, 3>(const RowFilterInput&, const std::uint8_t* const*, double* const*, \
                                           int);                                                              \
  template void FilterRowsPlain<Sample, 4>(const RowFilterInput&, const std::uint8_t* const*, double* const*, \
                                           int);                                                              \
  template void MixRowsPlainFrom<Sample>(const double* const*, const double*, int, std::size_t, std::size_t,  \
                                         std::uint8_t*);                                                      \
  template std::size_t MixRowsPlain<Sample>(const double* const*, const double*, int, std::size_t, std::uint8_t*);

IMAGINGKIT_PLAIN_ROWS(std::uint8_t)
IMAGINGKIT_PLAIN_ROWS(float)

#undef IMAGINGKIT_PLAIN_ROWS

}  // namespace imagingkit::resize
