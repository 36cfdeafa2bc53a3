/*
 * Decides which blend arithmetic applies. The two Exact...For tests check whether the coefficients
 * admit the exact integer or exact float forms used by the vector kernels. SupportedBlendKernels
 * lists the kernels that the CPU features reported by __builtin_cpu_supports allow.
 * SelectedBlendKernel fixes one of them on its first call.
 */
#include "BlendKernels.h"

#include <cmath>

namespace drelix {

namespace {
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
bool HasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("fma");
}
}  // namespace

bool ExactIntegerBlendFor(const BlendCoefficients& c, ExactIntegerBlend& blend) {
  if (c.singleProducts) return false;
  const double w = c.weight;
  // A NaN weight fails the comparisons and is refused.
  if (!(w >= 0x1p-5 && w <= 1.0) || static_cast<double>(static_cast<float>(w)) != w) return false;
  const double scaled = c.oneMinusWeight * 0x1p28;
  // 1 - w must be a whole number of 2^-28 units in [0, 1]; for example, w = 0.75 gives C = 2^26,
  // high 4096 and low 0.
  if (scaled != std::floor(scaled) || scaled < 0 || scaled > 0x1p28) return false;
  const auto C = static_cast<std::int64_t>(scaled);
  blend.high = static_cast<std::int32_t>(C >> 14);
  blend.low = static_cast<std::int32_t>(C & 0x3FFF);
  return true;
}

bool ExactSingleProductsFor(const BlendCoefficients& c) {
  const double w = c.weight;
  // oneMinusWeight must equal 1 - w computed in double, because the FMA kernel rebuilds that term
  // from w alone.
  return c.singleProducts && w >= 0x1p-5 && w <= 1.0 - 0x1p-5 &&
         static_cast<double>(static_cast<float>(w)) == w && c.oneMinusWeight == 1.0 - w;
}

std::vector<BlendKernelVariant> SupportedBlendKernels() {
  std::vector<BlendKernelVariant> variants{{"scalar", BlendChannelsScalar}};
  if (HasAvx2()) variants.push_back({"avx2", BlendChannelsAvx2});
  if (HasAvx512()) variants.push_back({"avx512", BlendChannelsAvx512});
  return variants;
}

BlendChannelsFn SelectedBlendKernel() {
  // Variants are appended from least to most capable, so back() is the widest one the CPU reports;
  // the static is initialised once, on the first call.
  static const BlendChannelsFn selected = SupportedBlendKernels().back().function;
  return selected;
}

}  // namespace drelix
