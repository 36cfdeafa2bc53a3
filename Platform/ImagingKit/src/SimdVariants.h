// An operation's vector variants, listed once: plain first, then one entry
// per level in rising order. The operation takes the best entry the cap
// allows, once per call; the tests walk the same table and hold every entry
// to the plain one.
#pragma once

#include <cstddef>

#include "ImagingKit/SimdLevel.h"

namespace imagingkit {

template <class Function>
struct SimdVariant {
  SimdLevel level;
  Function function;
};

template <class Function, std::size_t N>
const SimdVariant<Function>& BestAllowedEntry(const SimdVariant<Function> (&table)[N], SimdLevel cap) {
  static_assert(N > 0, "a table holds at least the plain variant");
  const SimdVariant<Function>* best = &table[0];
  for (const SimdVariant<Function>& variant : table) {
    if (static_cast<int>(variant.level) <= static_cast<int>(cap)) best = &variant;
  }
  return *best;
}

template <class Function, std::size_t N>
Function BestAllowedVariant(const SimdVariant<Function> (&table)[N]) {
  return BestAllowedEntry(table, MaximumSimdLevel()).function;
}

}  // namespace imagingkit
