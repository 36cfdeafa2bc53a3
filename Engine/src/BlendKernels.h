// The per-channel arithmetic of the zoomed blend over contiguous bytes, in
// variants for the instruction sets the machine offers. Every variant gives
// the bytes of the plain formula exactly:
//   out = low 8 bits of trunc(A(g) + B(t))
// with A(g) = (1 - w) g and B(t) = w t in double precision, or each product
// rounded to single precision first (singleProducts). Truncation gives
// -2147483648 for NaN or values outside the int range, as x86's conversion does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drelix {

struct BlendCoefficients {
  double oneMinusWeight;  // 1 - w, formed in double precision
  double weight;          // w
  bool singleProducts;
};

// For a float weight w in [2^-5, 1], both double products (1 - w) g and w t
// are exact multiples of 2^-28 below 2^8, so their sum is exact too and
//   trunc((1 - w) g + w t) = t + floor(C (g - t) / 2^28),  C = (1 - w) 2^28,
// which integer lanes compute without any rounding. C is split in two 14-bit
// halves so every product fits 32 bits. Returns false when the weight does
// not qualify; the double-precision arithmetic is used then.
struct ExactIntegerBlend {
  std::int32_t high;  // C >> 14
  std::int32_t low;   // C & 0x3FFF
};
bool ExactIntegerBlendFor(const BlendCoefficients& coefficients, ExactIntegerBlend& blend);

// For the single-products form with a float weight w in [2^-5, 1 - 2^-5]:
// (1 - w) g is exact in double, so f((1 - w) g) is one rounding of the exact
// g - w g, which a fused float multiply-add gives bit for bit, and f(w t) is
// one float multiply. Both terms are then multiples of 2^-28 below 2^8, so
// their double sum is exact and its truncation is
//   trunc(A) + trunc(B) + carry of the two fractions counted in 2^-28 units.
bool ExactSingleProductsFor(const BlendCoefficients& coefficients);

// out may be the same bytes as t.
using BlendChannelsFn = void (*)(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                                 std::size_t count, const BlendCoefficients& coefficients);

void BlendChannelsScalar(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                         std::size_t count, const BlendCoefficients& coefficients);
void BlendChannelsAvx2(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                       std::size_t count, const BlendCoefficients& coefficients);
void BlendChannelsAvx512(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                         std::size_t count, const BlendCoefficients& coefficients);

struct BlendKernelVariant {
  const char* name;
  BlendChannelsFn function;
};

// Every variant this machine can run, the plain one first.
std::vector<BlendKernelVariant> SupportedBlendKernels();

// The fastest variant this machine can run, chosen once.
BlendChannelsFn SelectedBlendKernel();

}  // namespace drelix
