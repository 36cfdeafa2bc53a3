// An operation's vector variants, listed once: plain first, then one entry
// per level in rising order. The operation takes the best entry the cap
// allows, once per call; the tests walk the same table and hold every entry
// to the plain one. The kit's operations and the engine's kernels choose
// through these, so one cap governs both.
#pragma once

#include <cstddef>
#include <iterator>

#include "ImagingKit/SimdLevel.h"

namespace imagingkit {

template <class Function>
struct SimdVariant {
  SimdLevel level;
  Function function;
};

inline bool SimdLevelAtMost(SimdLevel level, SimdLevel limit) {
  return static_cast<int>(level) <= static_cast<int>(limit);
}

// The widest entry of a table whose level is within the cap. Entries are any
// type with a `level`; the first one, the plain entry, needs none.
template <class Table>
const auto& BestAllowedEntry(const Table& table, SimdLevel cap) {
  const auto* best = &*std::begin(table);
  for (const auto& variant : table) {
    if (SimdLevelAtMost(variant.level, cap)) best = &variant;
  }
  return *best;
}

template <class Table>
const auto& BestAllowedEntry(const Table& table) {
  return BestAllowedEntry(table, MaximumSimdLevel());
}

template <class Function, std::size_t N>
Function BestAllowedVariant(const SimdVariant<Function> (&table)[N]) {
  return BestAllowedEntry(table).function;
}

}  // namespace imagingkit
