#include "ResizeCoefficients.h"

#include <algorithm>
#include <cmath>

namespace imagingkit::resize {

namespace {

// Index of a position already held within [0, n - 1]; the floor is taken in
// floating point first so the conversion is always in range.
int FloorIndex(double position) { return static_cast<int>(std::floor(position)); }

double SamplePosition(double factor, int n, int i) {
  const double span = factor * n - 1.0;
  if (!(span > 0.0)) return 0.0;
  const double position = static_cast<double>(i) * (n - 1) / span;
  return std::clamp(position, 0.0, static_cast<double>(n - 1));
}

void Reserve(AxisCoefficients& axis, int outLength, std::size_t weightsHint) {
  const auto length = static_cast<std::size_t>(outLength);
  axis.first.reserve(length);
  axis.count.reserve(length);
  axis.offset.reserve(length);
  axis.weights.reserve(weightsHint);
}

void Normalise(double* weights, int count) {
  double total = 0.0;
  for (int t = 0; t < count; ++t) total += weights[t];
  if (total == 0.0 || !std::isfinite(total)) return;
  for (int t = 0; t < count; ++t) weights[t] /= total;
}

}  // namespace

AxisCoefficients InterpolationCoefficients(const ResampleFilter& filter, double factor, int n,
                                           int outLength) {
  AxisCoefficients axis;
  const int taps = 2 * filter.support;
  Reserve(axis, outLength, static_cast<std::size_t>(outLength) * static_cast<std::size_t>(taps));
  for (int i = 0; i < outLength; ++i) {
    const double position = SamplePosition(factor, n, i);
    // 64-bit so that taps past the last pixel of a 2^31 - 1 wide source
    // cannot wrap.
    const long long base = FloorIndex(position);
    const long long lowest = base - filter.support + 1;
    // Taps past an edge read the edge pixel, so their weight joins the edge's.
    const int first = static_cast<int>(std::max(lowest, 0LL));
    const int last = static_cast<int>(std::min(base + filter.support, n - 1LL));
    const std::size_t offset = axis.weights.size();
    axis.weights.resize(offset + static_cast<std::size_t>(last - first + 1), 0.0);
    double* weights = axis.weights.data() + offset;
    for (int t = 0; t < taps; ++t) {
      const long long source = lowest + t;
      const long long held = std::clamp<long long>(source, first, last);
      weights[held - first] += filter.kernel(position - static_cast<double>(source));
    }
    Normalise(weights, last - first + 1);
    // Taps of weight 0 at the ends are dropped: a position on a source pixel
    // then reads that pixel alone, and an infinity beside it cannot turn the
    // copy into 0 * inf = NaN.
    int kept = last - first + 1;
    int skipped = 0;
    while (kept > 1 && weights[skipped] == 0.0) {
      ++skipped;
      --kept;
    }
    while (kept > 1 && weights[skipped + kept - 1] == 0.0) --kept;
    if (skipped > 0) std::copy(weights + skipped, weights + skipped + kept, weights);
    axis.weights.resize(offset + static_cast<std::size_t>(kept));
    axis.first.push_back(first + skipped);
    axis.count.push_back(kept);
    axis.offset.push_back(offset);
    axis.maxCount = std::max(axis.maxCount, kept);
  }
  return axis;
}

AxisCoefficients AreaCoefficients(double factor, int n, int outLength) {
  AxisCoefficients axis;
  const double edge = static_cast<double>(n);
  Reserve(axis, outLength, static_cast<std::size_t>(outLength) + static_cast<std::size_t>(n));
  for (int i = 0; i < outLength; ++i) {
    double begin = std::min(static_cast<double>(i) / factor, edge);
    double end = std::min((static_cast<double>(i) + 1.0) / factor, edge);
    if (!(end > begin)) {
      // Only reachable past the source edge: read the last pixel alone.
      begin = edge - 1.0;
      end = edge;
    }
    const int first = FloorIndex(begin);
    const int last = std::min(static_cast<int>(std::ceil(end)) - 1, n - 1);
    const std::size_t offset = axis.weights.size();
    for (int source = first; source <= last; ++source) {
      const double overlap = std::min(end, source + 1.0) - std::max(begin, static_cast<double>(source));
      axis.weights.push_back(overlap > 0.0 ? overlap : 0.0);
    }
    Normalise(axis.weights.data() + offset, last - first + 1);
    axis.first.push_back(first);
    axis.count.push_back(last - first + 1);
    axis.offset.push_back(offset);
    axis.maxCount = std::max(axis.maxCount, last - first + 1);
  }
  return axis;
}

}  // namespace imagingkit::resize
