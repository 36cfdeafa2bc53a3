#include "BlendKernels.h"
#include "NumericConversions.h"

namespace drelix {

namespace {

double SourceTerm(const BlendCoefficients& c, int g) {
  const double term = c.oneMinusWeight * g;
  return c.singleProducts ? static_cast<double>(RoundToFloat(term)) : term;
}

double TargetTerm(const BlendCoefficients& c, int t) {
  const double term = c.weight * t;
  return c.singleProducts ? static_cast<double>(RoundToFloat(term)) : term;
}

// Below this many channels filling the tables costs more than it saves; the
// vector kernels hand over only their last few channels.
constexpr std::size_t kTableFrom = 256;

}  // namespace

void BlendChannelsScalar(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                         std::size_t count, const BlendCoefficients& c) {
  if (count < kTableFrom) {
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = LowByte(TruncToInt32(SourceTerm(c, g[i]) + TargetTerm(c, t[i])));
    }
    return;
  }
  // Both terms take only 256 values each: tables filled with the very
  // expressions they replace.
  double sourceTerm[256];
  double targetTerm[256];
  for (int v = 0; v < 256; ++v) {
    sourceTerm[v] = SourceTerm(c, v);
    targetTerm[v] = TargetTerm(c, v);
  }
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = LowByte(TruncToInt32(sourceTerm[g[i]] + targetTerm[t[i]]));
  }
}

}  // namespace drelix
