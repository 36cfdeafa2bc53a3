// Choosing among the variants of a vectorised operation. Each operation lists
// its variants once in a table ordered from the plain one up, each with the
// vector level it needs; the level in force (the processor's, or the cap that
// tests set) picks one, once per call.
#pragma once

#include <array>
#include <cstddef>

#include "ImagingKit/SimdLevel.h"

namespace drelix {

inline bool SimdLevelAtMost(imagingkit::SimdLevel level, imagingkit::SimdLevel limit) {
  return static_cast<int>(level) <= static_cast<int>(limit);
}

// The widest variant of the table that the vector level in force allows; the
// first one, the plain variant, needs none.
template <typename Variant, std::size_t N>
const Variant& WidestAllowedVariant(const std::array<Variant, N>& table) {
  static_assert(N > 0, "a table holds at least the plain variant");
  const imagingkit::SimdLevel allowed = imagingkit::MaximumSimdLevel();
  const Variant* widest = &table[0];
  for (const Variant& variant : table) {
    if (SimdLevelAtMost(variant.level, allowed)) widest = &variant;
  }
  return *widest;
}

}  // namespace drelix
