// The per-channel arithmetic of the zoomed blend over contiguous bytes, in
// variants for the instruction sets the machine offers. Every variant gives
// the bytes of the plain formula exactly:
//   out = low 8 bits of trunc(A(g) + B(t))
// with A(g) = (1 - w) g and B(t) = w t in double precision, or each product
// rounded to single precision first (singleProducts). Truncation gives
// -2147483648 for NaN or values outside the int range, as x86's conversion does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ImagingKit/SimdLevel.h"

namespace drelix {

struct BlendCoefficients {
  double oneMinusWeight;  // 1 - w, formed in double precision
  double weight;          // w
  bool singleProducts;
};

// How a blend's channels are computed; the vector kernels differ by form.
enum class BlendForm {
  // A(g) + B(t) in double precision.
  Double,
  // f(A(g)) + f(B(t)), the products rounded to single precision.
  SingleProducts,
  // The double form for a float weight w in [2^-5, 1]: both double products
  // (1 - w) g and w t are exact multiples of 2^-28 below 2^8, so their sum is
  // exact too and
  //   trunc((1 - w) g + w t) = t + floor(C (g - t) / 2^28),  C = (1 - w) 2^28,
  // which integer lanes compute without any rounding. C is split in two
  // 14-bit halves so every product fits 32 bits.
  ExactInteger,
  // The single-products form for a float weight w in [2^-5, 1 - 2^-5]:
  // (1 - w) g is exact in double, so f((1 - w) g) is one rounding of the
  // exact g - w g, which a fused float multiply-add gives bit for bit, and
  // f(w t) is one float multiply. Both terms are then multiples of 2^-28
  // below 2^8, so their double sum is exact and its truncation is
  //   trunc(A) + trunc(B) + carry of the two fractions counted in 2^-28 units.
  ExactSingleProducts,
};

// Everything a kernel needs, worked out once per blend from its coefficients.
struct BlendTerms {
  explicit BlendTerms(const BlendCoefficients& coefficients);

  BlendCoefficients coefficients;
  // The most specific form the coefficients allow; the exact forms fall back
  // to the form they stand for in an instruction set without them.
  BlendForm form;
  // C >> 14 and C & 0x3FFF of the exact integer form.
  std::int32_t exactHigh = 0;
  std::int32_t exactLow = 0;
  // w as a float, for the exact single-products form.
  float singleWeight = 0;
  // Both terms take only 256 values each: tables filled with the very
  // expressions they replace, so a lookup gives the formula's bytes.
  std::array<double, 256> sourceTerm;
  std::array<double, 256> targetTerm;
};

// out may be the same bytes as t.
using BlendChannelsFn = void (*)(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                                 std::size_t count, const BlendTerms& terms);

// The plain kernel serves every form; the vector kernels leave it their last
// few channels.
void BlendChannelsScalar(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                         std::size_t count, const BlendTerms& terms);

// One instruction set's kernels, one per form; null where it has none.
struct BlendKernelSet {
  BlendChannelsFn doubleForm;
  BlendChannelsFn singleProducts;
  BlendChannelsFn exactInteger;
  BlendChannelsFn exactSingleProducts;

  // The kernel for a form, or for the form it stands for when this set has
  // no kernel of its own for it.
  BlendChannelsFn For(BlendForm form) const;
};

extern const BlendKernelSet kScalarBlendKernels;
extern const BlendKernelSet kAvx2BlendKernels;
extern const BlendKernelSet kAvx512BlendKernels;

struct BlendKernelVariant {
  imagingkit::SimdLevel level;
  const char* name;
  const BlendKernelSet* kernels;
};

// Every variant, the plain one first, by vector level.
extern const std::array<BlendKernelVariant, 3> kBlendKernelVariants;

// The widest variant the vector level in force allows; read once per blend.
const BlendKernelSet& SelectedBlendKernels();

}  // namespace drelix
