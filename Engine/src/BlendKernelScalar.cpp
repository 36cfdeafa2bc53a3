#include "BlendKernels.h"
#include "NumericConversions.h"

namespace drelix {

void BlendChannelsScalar(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                         std::size_t count, const BlendCoefficients& c) {
  // Both terms take only 256 values each: tables filled with the very
  // expressions they replace.
  double sourceTerm[256];
  double targetTerm[256];
  for (int v = 0; v < 256; ++v) {
    sourceTerm[v] = c.oneMinusWeight * v;
    targetTerm[v] = c.weight * v;
    if (c.singleProducts) {
      sourceTerm[v] = RoundToFloat(sourceTerm[v]);
      targetTerm[v] = RoundToFloat(targetTerm[v]);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = LowByte(TruncToInt32(sourceTerm[g[i]] + targetTerm[t[i]]));
  }
}

}  // namespace drelix
