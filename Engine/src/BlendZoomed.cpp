#include "BlendZoomed.h"

#include <array>
#include <cstdint>
#include <vector>

#include "NumericConversions.h"

namespace drelix {

namespace {

// The blend of a source byte g and a target byte t depends on nothing else
// once the weight is fixed, so a table filled with the very expression is
// exact by construction. Index: g * 256 + t.
using BlendTable = std::array<std::uint8_t, 256 * 256>;

void FillBlendTable(BlendTable& table, float weight, BlendPrecision precision) {
  const double w = weight;
  const double oneMinusW = 1.0 - w;
  for (int g = 0; g < 256; ++g) {
    for (int t = 0; t < 256; ++t) {
      double v;
      if (precision == BlendPrecision::Double) {
        v = oneMinusW * g + w * t;
      } else {
        v = static_cast<double>(RoundToFloat(oneMinusW * g)) +
            static_cast<double>(RoundToFloat(w * t));
      }
      table[static_cast<std::size_t>(g * 256 + t)] = LowByte(TruncToInt32(v));
    }
  }
}

// Source column for each target column, or -1 where it lies outside the frame
// or the source: a column depends only on x.
void FillSourceColumns(std::vector<std::int32_t>& columns, int frameWidth, int sourceWidth,
                       double zoom, double centerX) {
  columns.resize(static_cast<std::size_t>(frameWidth));
  for (int x = 0; x < frameWidth; ++x) {
    const float dx = RoundToFloat(static_cast<double>(x) - centerX);
    const float offset = RoundToFloat(-static_cast<double>(dx) * zoom);
    const std::int32_t sx = TruncToInt32(static_cast<double>(x) + offset);
    const bool inside = sx >= 0 && sx <= frameWidth - 1 && sx < sourceWidth;
    columns[static_cast<std::size_t>(x)] = inside ? sx : -1;
  }
}

}  // namespace

void BlendZoomed(TIppiImage& target, const TIppiImage& source, int frameWidth, int frameHeight,
                 const BlendValues& values, BlendOptions options) {
  const int sourceHeight = source.height;
  if (options.rowGuard && sourceHeight < frameHeight) return;
  if (frameWidth <= 0 || frameHeight <= 0 || source.data == nullptr || target.data == nullptr) {
    return;
  }

  static thread_local BlendTable table;
  static thread_local std::vector<std::int32_t> sourceColumns;
  FillBlendTable(table, values.trailWeight, options.precision);
  FillSourceColumns(sourceColumns, frameWidth, source.width, values.zoomFactor, values.zoomCenterX);

  const double zoom = values.zoomFactor;
  // The zoom centre's row counted from the bottom of the frame.
  const double centerRowFromBottom =
      (static_cast<double>(frameHeight) - static_cast<double>(values.zoomCenterY)) - 1.0;

  for (int row = 0; row < frameHeight; ++row) {
    // u counts rows from the bottom; the bounds test truncates the source row
    // counted from the bottom while the read truncates it counted from the top.
    const int u = frameHeight - 1 - row;
    const float du = RoundToFloat(static_cast<double>(u) - centerRowFromBottom);
    const float oy = RoundToFloat(-static_cast<double>(du) * zoom);
    const std::int32_t sy = TruncToInt32(static_cast<double>(u) + oy);
    if (sy < 0 || sy > frameHeight - 1) continue;
    const std::int32_t sourceRow =
        TruncToInt32((static_cast<double>(sourceHeight) - u) - static_cast<double>(oy) - 1.0);
    if (sourceRow < 0 || sourceRow >= sourceHeight) continue;

    std::uint8_t* out = target.Row(row);
    const std::uint8_t* in = source.Row(sourceRow);
    const std::int32_t* columns = sourceColumns.data();
    for (int x = 0; x < frameWidth; ++x) {
      const std::int32_t sx = columns[x];
      if (sx < 0) continue;
      const std::uint8_t* g = in + static_cast<std::ptrdiff_t>(sx) * 3;
      std::uint8_t* t = out + static_cast<std::ptrdiff_t>(x) * 3;
      t[0] = table[static_cast<std::size_t>(g[0]) * 256 + t[0]];
      t[1] = table[static_cast<std::size_t>(g[1]) * 256 + t[1]];
      t[2] = table[static_cast<std::size_t>(g[2]) * 256 + t[2]];
    }
  }
}

}  // namespace drelix
