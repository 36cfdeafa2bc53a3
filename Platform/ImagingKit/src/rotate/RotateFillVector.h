// The rotation's mixing loop over a vector of destination pixels, written
// once for every vector width: the same operations on the same doubles as
// the plain per-pixel steps, lane by lane. max/min stand for the clamps with
// their operands placed so that ties return the position itself, as the plain
// steps do. The two neighbours' bytes come from 32-bit gathers that stay
// within the two pixels. Included only by the files of a vector level, each
// with its own traits type V:
//   V::kLanes                 pixels per vector
//   V::Doubles / V::Ints      kLanes doubles / kLanes 32-bit integers
//   Set, Load, Add, Sub, Mul, Min, Max, Floor, Inside (lanes as bits),
//   Truncate, ToDoubles, SetInts, AddInts, MulInts, ShiftRight, ShiftLeft,
//   AndInts, OrInts, SubInts, ZeroInts, Gather, StoreInts,
//   StoreTight3 (kLanes 3-byte pixels from the low 3 bytes of each lane)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "RotateFillScalar.h"
#include "RotateFillTile.h"

namespace imagingkit::rotate {

template <class V, int Channels>
int MixTileVector(const TurnedArea& area, const Tile& tile) {
  static_assert(Channels == 3 || Channels == 4, "pixels of 3 or 4 bytes");
  using D = typename V::Doubles;
  using I = typename V::Ints;
  constexpr int kLanes = V::kLanes;
  const RotatePlanes& planes = *area.planes;
  const D left = V::Set(area.left);
  const D right = V::Set(area.right);
  const D top = V::Set(area.top);
  const D bottom = V::Set(area.bottom);
  const D insideLeft = V::Set(area.left - kEdgeTolerance);
  const D insideRight = V::Set(area.right + kEdgeTolerance);
  const D insideTop = V::Set(area.top - kEdgeTolerance);
  const D insideBottom = V::Set(area.bottom + kEdgeTolerance);
  const D lastColumn = V::Set(area.right - 1.0);
  const D lastRow = V::Set(area.bottom - 1.0);
  const D zero = V::Set(0.0);
  const D largest = V::Set(255.0);
  const D half = V::Set(0.5);
  const I step = V::SetInts(planes.srcStep);
  const I pixelBytes = V::SetInts(Channels);
  const I byteMask = V::SetInts(0xFF);
  // The second gather starts within the pixel for 3 bytes so that it ends
  // with the neighbour's last byte.
  constexpr int kNextAt = Channels == 3 ? 2 : 4;
  constexpr int kNextShift = Channels == 3 ? 8 : 0;
  const I nextAt = V::SetInts(kNextAt);
  const auto* upperBase = reinterpret_cast<const int*>(planes.src);
  const auto* lowerBase = reinterpret_cast<const int*>(planes.src + planes.srcStep);
  constexpr int kAllLanes = (1 << kLanes) - 1;

  // Held in locals: the byte stores below could otherwise alias them and
  // force a reload after every pixel.
  const double* const columnCos = area.columnCos;
  const double* const columnSin = area.columnSin;
  std::uint8_t* const firstOut = planes.dst +
                                 static_cast<std::ptrdiff_t>(planes.dstRect.y) * planes.dstStep +
                                 (static_cast<std::ptrdiff_t>(planes.dstRect.x) + tile.columnBegin) * Channels;
  const std::ptrdiff_t dstStep = planes.dstStep;
  const int end = tile.columnBegin + (tile.columnEnd - tile.columnBegin) / kLanes * kLanes;
  for (int j = tile.rowBegin; j < tile.rowEnd; ++j) {
    std::uint8_t* out = firstOut + j * dstStep;
    const D rowSin = V::Set(area.rowSin[j]);
    const D rowCos = V::Set(area.rowCos[j]);
    for (int i = tile.columnBegin; i < end; i += kLanes, out += kLanes * Channels) {
      const D x = V::Sub(V::Load(columnCos + i), rowSin);
      const D y = V::Add(V::Load(columnSin + i), rowCos);
      const int lanes = V::Inside(x, insideLeft, insideRight) & V::Inside(y, insideTop, insideBottom);
      if (lanes == 0) continue;
      const D xHeld = V::Min(right, V::Max(left, x));
      const D yHeld = V::Min(bottom, V::Max(top, y));
      const D column = V::Min(lastColumn, V::Floor(xHeld));
      const D row = V::Min(lastRow, V::Floor(yHeld));
      const D fx = V::Sub(xHeld, column);
      const D fy = V::Sub(yHeld, row);
      const I offset =
          V::AddInts(V::MulInts(V::Truncate(row), step), V::MulInts(V::Truncate(column), pixelBytes));
      const I upperHere = V::Gather(upperBase, offset);
      const I upperNext = V::Gather(upperBase, V::AddInts(offset, nextAt));
      const I lowerHere = V::Gather(lowerBase, offset);
      const I lowerNext = V::Gather(lowerBase, V::AddInts(offset, nextAt));
      I packed = V::ZeroInts();
      for (int c = 0; c < Channels; ++c) {
        const int here = 8 * c;
        const int next = 8 * c + kNextShift;
        const I a = V::AndInts(V::ShiftRight(upperHere, here), byteMask);
        const I b = V::AndInts(V::ShiftRight(upperNext, next), byteMask);
        const I d = V::AndInts(V::ShiftRight(lowerHere, here), byteMask);
        const I e = V::AndInts(V::ShiftRight(lowerNext, next), byteMask);
        const D upperMix = V::Add(V::ToDoubles(a), V::Mul(fx, V::ToDoubles(V::SubInts(b, a))));
        const D lowerMix = V::Add(V::ToDoubles(d), V::Mul(fx, V::ToDoubles(V::SubInts(e, d))));
        D value = V::Add(upperMix, V::Mul(fy, V::Sub(lowerMix, upperMix)));
        value = V::Min(V::Max(value, zero), largest);
        packed = V::OrInts(packed, V::ShiftLeft(V::Truncate(V::Add(value, half)), here));
      }
      if (lanes == kAllLanes) {
        if constexpr (Channels == 4) {
          V::StoreInts(out, packed);
        } else {
          V::StoreTight3(out, packed);
        }
        continue;
      }
      alignas(64) std::uint8_t pixels[4 * kLanes];
      V::StoreInts(pixels, packed);
      for (int k = 0; k < kLanes; ++k) {
        if (lanes & (1 << k)) std::memcpy(out + k * Channels, pixels + 4 * k, Channels);
      }
    }
  }
  return end;
}

// A level's tile loop: the vector loop for 3 and 4 bytes, the plain steps
// compiled for the level (tagged Loops) for gray pixels.
template <class V, class Loops, int Channels>
int MixTileAt(const TurnedArea& area, const Tile& tile) {
  if constexpr (Channels == 1) {
    return PixelSteps<Loops>::template Fill<1, false>(area, tile);
  } else {
    return MixTileVector<V, Channels>(area, tile);
  }
}

}  // namespace imagingkit::rotate
