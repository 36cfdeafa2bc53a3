// The vector levels a test holds against the plain one: those of a variant
// table that this processor runs.
#pragma once

#include <cstddef>
#include <vector>

#include "ImagingKit/SimdVariants.h"

namespace drelix::testing {

// The levels of a variant table above plain that this processor runs.
template <class Table>
std::vector<imagingkit::SimdLevel> VectorLevels(const Table& table) {
  std::vector<imagingkit::SimdLevel> levels;
  for (const auto& variant : table) {
    if (variant.level != imagingkit::SimdLevel::Plain &&
        imagingkit::SimdLevelAtMost(variant.level, imagingkit::WidestSupportedSimdLevel())) {
      levels.push_back(variant.level);
    }
  }
  return levels;
}

}  // namespace drelix::testing
