#include "BlendKernels.h"
#include "NumericConversions.h"

namespace drelix {

void BlendChannelsScalar(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                         std::size_t count, const BlendTerms& terms) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = LowByte(TruncToInt32(terms.sourceTerm[g[i]] + terms.targetTerm[t[i]]));
  }
}

// The tables hold each form's own terms, so one loop serves all of them.
const BlendKernelSet kScalarBlendKernels{BlendChannelsScalar, BlendChannelsScalar,
                                         BlendChannelsScalar, BlendChannelsScalar};

}  // namespace drelix
