#include "ResizeNearest.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace imagingkit::resize {

namespace {

template <std::size_t PixelBytes>
void Gather(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep,
            const std::vector<int>& columns, const std::vector<int>& rows) {
  const std::size_t rowBytes = columns.size() * PixelBytes;
  // 3-byte pixels move as 4 bytes while the source pixel is followed by one
  // that is read too (indices never decrease, so the last is the furthest),
  // and the destination pixel by one that is written next over the spare
  // byte. The rest move exactly.
  std::size_t wordMoves = 0;
  if (PixelBytes == 3 && !columns.empty()) {
    const int furthest = columns.back();
    while (wordMoves + 1 < columns.size() && columns[wordMoves] < furthest) ++wordMoves;
  }
  for (std::size_t j = 0; j < rows.size(); ++j) {
    std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(j) * dstStep;
    // Enlarging repeats source rows: the row just written is the same.
    if (j > 0 && rows[j] == rows[j - 1]) {
      std::memcpy(out, out - dstStep, rowBytes);
      continue;
    }
    const std::uint8_t* in = src + static_cast<std::ptrdiff_t>(rows[j]) * srcStep;
    std::size_t i = 0;
    for (; i < wordMoves; ++i, out += PixelBytes) {
      std::memcpy(out, in + static_cast<std::ptrdiff_t>(columns[i]) * PixelBytes, 4);
    }
    for (; i < columns.size(); ++i, out += PixelBytes) {
      std::copy_n(in + static_cast<std::ptrdiff_t>(columns[i]) * PixelBytes, PixelBytes, out);
    }
  }
}

}  // namespace

std::vector<int> NearestIndices(double factor, int n, int outLength) {
  std::vector<int> indices(static_cast<std::size_t>(outLength));
  for (int i = 0; i < outLength; ++i) {
    const double position = (i + 0.5) / factor + 1e-7;
    // Compared before converting: a tiny factor sends the position far past
    // any int.
    indices[static_cast<std::size_t>(i)] = position < n ? static_cast<int>(position) : n - 1;
  }
  return indices;
}

void GatherNearest(int bytesPerPixel, const std::uint8_t* src, int srcStep, std::uint8_t* dst,
                   int dstStep, const std::vector<int>& columns, const std::vector<int>& rows) {
  switch (bytesPerPixel) {
    case 1: return Gather<1>(src, srcStep, dst, dstStep, columns, rows);
    case 3: return Gather<3>(src, srcStep, dst, dstStep, columns, rows);
    case 4: return Gather<4>(src, srcStep, dst, dstStep, columns, rows);
    case 12: return Gather<12>(src, srcStep, dst, dstStep, columns, rows);
    case 16: return Gather<16>(src, srcStep, dst, dstStep, columns, rows);
    default: return;
  }
}

}  // namespace imagingkit::resize
