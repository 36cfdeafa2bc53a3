// The rotation's fill: per-axis tables once per call, then the destination
// tile by tile, each tile by the best loop the level allows.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RotateFillScalar.h"
#include "RotateFillTile.h"
#include "RotateKernels.h"

namespace imagingkit::rotate {

template <class Loops, int Channels>
int MixTile(const TurnedArea& area, const Tile& tile) {
  return PixelSteps<Loops>::template Fill<Channels, false>(area, tile);
}

template int MixTile<PlainLoops, 1>(const TurnedArea&, const Tile&);
template int MixTile<PlainLoops, 3>(const TurnedArea&, const Tile&);
template int MixTile<PlainLoops, 4>(const TurnedArea&, const Tile&);

namespace {

// The back-mapping split per axis, computed once per call: a destination
// pixel (X, Y) comes from source position
//   (columnCos[X] - rowSin[Y], columnSin[X] + rowCos[Y]).
struct BackwardTables {
  std::vector<double> columnCos, columnSin, rowSin, rowCos;

  BackwardTables(const Turn& turn, const Rect& dstRect) {
    const auto columns = static_cast<std::size_t>(dstRect.width);
    const auto rows = static_cast<std::size_t>(dstRect.height);
    columnCos.resize(columns);
    columnSin.resize(columns);
    rowSin.resize(rows);
    rowCos.resize(rows);
    for (std::size_t i = 0; i < columns; ++i) {
      const double x = (static_cast<double>(dstRect.x) + static_cast<double>(i)) - turn.shiftX;
      columnCos[i] = turn.cosA * x;
      columnSin[i] = turn.sinA * x;
    }
    for (std::size_t j = 0; j < rows; ++j) {
      const double y = (static_cast<double>(dstRect.y) + static_cast<double>(j)) - turn.shiftY;
      rowSin[j] = turn.sinA * y;
      rowCos[j] = turn.cosA * y;
    }
  }
};

// Gather offsets from the source's first pixel must fit 32 bits.
bool GatherOffsetsFit(const RotatePlanes& planes) {
  const Rect& a = planes.srcArea;
  const std::int64_t reach = (static_cast<std::int64_t>(a.y) + a.height) * planes.srcStep +
                             (static_cast<std::int64_t>(a.x) + a.width) * planes.channels;
  return reach < INT_MAX;
}

// A whole destination row maps back to a slanted line across hundreds of
// source rows, a tile to a small patch that stays in cache.
template <class FillTile>
void ForEachTile(const Rect& dstRect, FillTile fillTile) {
  constexpr int kTileRows = 32;
  constexpr int kTileColumns = 64;
  for (int tileY = 0; tileY < dstRect.height; tileY += kTileRows) {
    const int rowEnd = std::min(tileY + kTileRows, dstRect.height);
    for (int tileX = 0; tileX < dstRect.width; tileX += kTileColumns) {
      fillTile(Tile{tileY, rowEnd, tileX, std::min(tileX + kTileColumns, dstRect.width)});
    }
  }
}

template <int Channels>
void FillFor(const TurnedArea& area, const Turn& turn) {
  const RotatePlanes& planes = *area.planes;
  if (turn.MovesWholePixels()) {
    ForEachTile(planes.dstRect, [&](const Tile& tile) { PixelSteps<PlainLoops>::Fill<Channels, true>(area, tile); });
    return;
  }
  const MixTileFunction mix =
      GatherOffsetsFit(planes) ? BestAllowedVariant(kMixTileVariants<Channels>) : MixTile<PlainLoops, Channels>;
  ForEachTile(planes.dstRect, [&](const Tile& tile) {
    const int done = mix(area, tile);
    if (done < tile.columnEnd) {
      MixTile<PlainLoops, Channels>(area, Tile{tile.rowBegin, tile.rowEnd, done, tile.columnEnd});
    }
  });
}

}  // namespace

void FillTurnedArea(const RotatePlanes& planes, const Turn& turn) {
  const BackwardTables tables(turn, planes.dstRect);
  const Rect& s = planes.srcArea;
  const TurnedArea area{&planes,
                        tables.columnCos.data(),
                        tables.columnSin.data(),
                        tables.rowSin.data(),
                        tables.rowCos.data(),
                        static_cast<double>(s.x),
                        static_cast<double>(s.x) + (s.width - 1),
                        static_cast<double>(s.y),
                        static_cast<double>(s.y) + (s.height - 1)};
  switch (planes.channels) {
    case 1: return FillFor<1>(area, turn);
    case 3: return FillFor<3>(area, turn);
    case 4: return FillFor<4>(area, turn);
    default: return;
  }
}

}  // namespace imagingkit::rotate
