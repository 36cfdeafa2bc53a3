/*
 * Works out once per blend the most specific form the coefficients allow and the values its
 * kernels read: the split integer scale or the float weight, and, for the plain kernel, 256-entry
 * tables of both terms built with the formula's own expressions. A form stays Double or
 * SingleProducts whenever the exact tests fail.
 */
#include <cmath>

#include "BlendKernels.h"
#include "NumericConversions.h"

namespace drelix {

namespace {

// True when the value survives a round trip through float unchanged.
bool IsFloat(double value) { return static_cast<double>(static_cast<float>(value)) == value; }

// C = (1 - w) 2^28 when the exact integer form applies, else -1.
std::int64_t ExactIntegerScale(const BlendCoefficients& c) {
  const double w = c.weight;
  if (c.singleProducts || !(w >= 0x1p-5 && w <= 1.0) || !IsFloat(w)) return -1;
  const double scaled = c.oneMinusWeight * 0x1p28;
  // C must be a whole number in [0, 2^28]; for w = 0.5, C = 0.5 * 2^28 = 2^27, giving exactHigh
  // 8192 and exactLow 0.
  if (scaled != std::floor(scaled) || scaled < 0 || scaled > 0x1p28) return -1;
  return static_cast<std::int64_t>(scaled);
}

bool ExactSingleProductsApply(const BlendCoefficients& c) {
  const double w = c.weight;
  // The fused kernel forms g - w g from the float weight alone, so the stored 1 - w must equal
  // that exactly.
  return c.singleProducts && w >= 0x1p-5 && w <= 1.0 - 0x1p-5 && IsFloat(w) &&
         c.oneMinusWeight == 1.0 - w;
}

double SourceTerm(const BlendCoefficients& c, int g) {
  const double term = c.oneMinusWeight * g;
  return c.singleProducts ? static_cast<double>(RoundToFloat(term)) : term;
}

double TargetTerm(const BlendCoefficients& c, int t) {
  const double term = c.weight * t;
  return c.singleProducts ? static_cast<double>(RoundToFloat(term)) : term;
}

}  // namespace

BlendTerms::BlendTerms(const BlendCoefficients& c)
    : coefficients(c), form(c.singleProducts ? BlendForm::SingleProducts : BlendForm::Double) {
  const std::int64_t scale = ExactIntegerScale(c);
  if (scale >= 0) {
    form = BlendForm::ExactInteger;
    // Halves of at most 2^14 times a difference in [-255, 255] keep each product inside 32 bits.
    exactHigh = static_cast<std::int32_t>(scale >> 14);
    exactLow = static_cast<std::int32_t>(scale & 0x3FFF);
  } else if (ExactSingleProductsApply(c)) {
    form = BlendForm::ExactSingleProducts;
    singleWeight = static_cast<float>(c.weight);
  }
  for (int v = 0; v < 256; ++v) {
    sourceTerm[static_cast<std::size_t>(v)] = SourceTerm(c, v);
    targetTerm[static_cast<std::size_t>(v)] = TargetTerm(c, v);
  }
}

}  // namespace drelix
