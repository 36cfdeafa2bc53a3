// The vector blend kernels, each written once over a lane type L that one
// instruction set's file supplies and compiles with its own flags. L gives:
//   kInts, Ints        32-bit integer lanes, as many as the widest int vector
//   kDoubles, Doubles  double lanes; DoubleInts holds their truncations
//   Floats             float lanes, kInts of them (only kernels that use them)
//   loads that widen kInts (or kDoubles) bytes, stores that keep the low
//   byte of each lane, and the arithmetic the kernels name.
// Instantiated with a lane type of internal linkage, every kernel stays in
// the file that was compiled for its instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BlendKernels.h"

namespace drelix {

// Runs step on each whole group of Lanes channels and leaves the last few
// channels to the plain kernel.
template <std::size_t Lanes, typename Step>
void ForEachLaneGroup(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                      std::size_t count, const BlendTerms& terms, Step step) {
  std::size_t i = 0;
  for (; i + Lanes <= count; i += Lanes) step(g + i, t + i, out + i);
  BlendChannelsScalar(g + i, t + i, out + i, count - i, terms);
}

// The double and single-products forms as written: bytes widened to double,
// both products (rounded to float for single products), the sum, truncation.
template <typename L, bool SingleProducts>
void BlendProductsLanes(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                        std::size_t count, const BlendTerms& terms) {
  const typename L::Doubles oneMinusW = L::SplatDoubles(terms.coefficients.oneMinusWeight);
  const typename L::Doubles w = L::SplatDoubles(terms.coefficients.weight);
  ForEachLaneGroup<L::kDoubles>(g, t, out, count, terms,
                                [&](const std::uint8_t* gs, const std::uint8_t* ts, std::uint8_t* os) {
    typename L::Doubles a = L::Mul(L::LoadBytesAsDoubles(gs), oneMinusW);
    typename L::Doubles b = L::Mul(L::LoadBytesAsDoubles(ts), w);
    if (SingleProducts) {
      a = L::RoundThroughFloat(a);
      b = L::RoundThroughFloat(b);
    }
    // NaN and out-of-range sums become 0x80000000, as the plain truncation.
    L::StoreLowBytes(os, L::TruncToInts(L::Add(a, b)));
  });
}

// The exact integer form: t + floor(C (g - t) / 2^28) with C in two halves.
template <typename L>
void BlendExactIntegerLanes(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                            std::size_t count, const BlendTerms& terms) {
  const typename L::Ints high = L::SplatInts(terms.exactHigh);
  const typename L::Ints low = L::SplatInts(terms.exactLow);
  ForEachLaneGroup<L::kInts>(g, t, out, count, terms,
                             [&](const std::uint8_t* gs, const std::uint8_t* ts, std::uint8_t* os) {
    const typename L::Ints target = L::LoadBytesAsInts(ts);
    const typename L::Ints d = L::Sub(L::LoadBytesAsInts(gs), target);
    const typename L::Ints lowPart = L::template ShiftRight<14>(L::MulLow(low, d));
    const typename L::Ints sum = L::Add(L::MulLow(high, d), lowPart);
    L::StoreLowBytes(os, L::Add(target, L::template ShiftRight<14>(sum)));
  });
}

// One term's fraction below 1 in 2^-28 units; the term is a multiple of 2^-28
// below 2^8, so the conversion is exact.
template <typename L>
typename L::Ints FractionIn28ths(typename L::Floats term) {
  return L::TruncToInts(L::Mul(L::FractionBelowOne(term), L::SplatFloats(0x1p28f)));
}

// The exact single-products form, all in float and int lanes.
template <typename L>
void BlendExactSingleProductsLanes(const std::uint8_t* g, const std::uint8_t* t, std::uint8_t* out,
                                   std::size_t count, const BlendTerms& terms) {
  const typename L::Floats w = L::SplatFloats(terms.singleWeight);
  ForEachLaneGroup<L::kInts>(g, t, out, count, terms,
                             [&](const std::uint8_t* gs, const std::uint8_t* ts, std::uint8_t* os) {
    const typename L::Floats source = L::LoadBytesAsFloats(gs);
    // g - w g rounded once: the float nearest (1 - w) g.
    const typename L::Floats sourceTerm = L::NegMulAdd(w, source, source);
    const typename L::Floats targetTerm = L::Mul(w, L::LoadBytesAsFloats(ts));
    const typename L::Ints carry = L::template ShiftRightLogical<28>(
        L::Add(FractionIn28ths<L>(sourceTerm), FractionIn28ths<L>(targetTerm)));
    L::StoreLowBytes(os, L::Add(L::Add(L::TruncToInts(sourceTerm), L::TruncToInts(targetTerm)), carry));
  });
}

}  // namespace drelix
