// The fill of a rotation split into tiles of the destination, and the loops
// that fill one tile, one per level. Every destination pixel is computed on
// its own from the source, so a tile may be filled in any order; a vector
// loop fills the columns that make whole vectors in every row of its tile and
// leaves the rest to the plain loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RotateKernels.h"
#include "ImagingKit/SimdVariants.h"

namespace imagingkit::rotate {

// Positions this close outside the source still count as inside, so that
// rounding in the back-mapping does not drop pixels that lie on the edge.
constexpr double kEdgeTolerance = 1e-7;

// Everything a tile loop reads: a destination pixel (X, Y) of dstRect comes
// from source position (columnCos[X] - rowSin[Y], columnSin[X] + rowCos[Y]),
// and counts when that lies within the first and last source pixel centres
// (left..right, top..bottom) give or take kEdgeTolerance.
struct TurnedArea {
  const RotatePlanes* planes;
  const double* columnCos;
  const double* columnSin;
  const double* rowSin;
  const double* rowCos;
  double left, right, top, bottom;
};

// The tile [rowBegin, rowEnd) x [columnBegin, columnEnd) of dstRect.
struct Tile {
  int rowBegin, rowEnd, columnBegin, columnEnd;
};

// Fills the linear mix of the 2 x 2 source pixels around each position into
// the tile's columns from columnBegin on, up to a column of its choosing, and
// returns that column; the plain loop fills them all. Vector loops read
// the source through 32-bit offsets, so the caller checks they fit.
using MixTileFunction = int (*)(const TurnedArea& area, const Tile& tile);

// Instruction-set tags: the per-pixel steps are templates over them, so the
// copies compiled into each level's file are distinct functions.
struct PlainLoops {};
struct Avx2Loops {};
struct Avx512Loops {};

template <class Loops, int Channels>
int MixTile(const TurnedArea& area, const Tile& tile);

template <int Channels>
int MixTileAvx2(const TurnedArea& area, const Tile& tile);

template <int Channels>
int MixTileAvx512(const TurnedArea& area, const Tile& tile);

// Gray pixels take the plain loop compiled for the wider levels, where the
// floor is one instruction rather than a library call.
template <int Channels>
inline constexpr SimdVariant<MixTileFunction> kMixTileVariants[] = {
    {SimdLevel::Plain, MixTile<PlainLoops, Channels>},
    {SimdLevel::Avx2, MixTileAvx2<Channels>},
    {SimdLevel::Avx512, MixTileAvx512<Channels>},
};

}  // namespace imagingkit::rotate
