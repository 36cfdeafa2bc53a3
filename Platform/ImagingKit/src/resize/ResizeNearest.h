// Nearest-neighbour resizing: whole pixels copied, so bytes and floats alike
// come through unchanged.
#pragma once

#include <cstdint>
#include <vector>

namespace imagingkit::resize {

// Source index trunc((i + 0.5) / factor + 1e-7) for each destination index,
// held within 0..n-1.
std::vector<int> NearestIndices(double factor, int n, int outLength);

// Destination pixel (i, j) becomes source pixel (columns[i], rows[j]).
void GatherNearest(int bytesPerPixel, const std::uint8_t* src, int srcStep, std::uint8_t* dst,
                   int dstStep, const std::vector<int>& columns, const std::vector<int>& rows);

}  // namespace imagingkit::resize
