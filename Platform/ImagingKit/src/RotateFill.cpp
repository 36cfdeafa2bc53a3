#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "RotateKernels.h"

namespace imagingkit::rotate {

namespace {

// Positions this close outside the source still count as inside, so that
// rounding in the back-mapping does not drop pixels that lie on the edge.
constexpr double kEdgeTolerance = 1e-7;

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

struct SourceBounds {
  double left, right, top, bottom;  // first and last pixel centres

  explicit SourceBounds(const Rect& area)
      : left(area.x),
        right(static_cast<double>(area.x) + (area.width - 1)),
        top(area.y),
        bottom(static_cast<double>(area.y) + (area.height - 1)) {}

  bool Contains(double x, double y) const {
    return x >= left - kEdgeTolerance && x <= right + kEdgeTolerance &&
           y >= top - kEdgeTolerance && y <= bottom + kEdgeTolerance;
  }
};

// Whole-pixel moves: the position is a whole number within the bounds.
template <int Channels>
struct CopyPixel {
  static void Write(const RotatePlanes& planes, const SourceBounds& bounds, double x, double y,
                    std::uint8_t* out) {
    const auto column = static_cast<std::ptrdiff_t>(std::clamp(x, bounds.left, bounds.right));
    const auto row = static_cast<std::ptrdiff_t>(std::clamp(y, bounds.top, bounds.bottom));
    std::copy_n(planes.src + row * planes.srcStep + column * Channels, Channels, out);
  }
};

template <int Channels>
struct MixPixels {
  static void Write(const RotatePlanes& planes, const SourceBounds& bounds, double x, double y,
                    std::uint8_t* out) {
    x = std::clamp(x, bounds.left, bounds.right);
    y = std::clamp(y, bounds.top, bounds.bottom);
    // The lower neighbour stops one short of the last pixel so that both
    // neighbours lie in the source; the fraction then reaches 1 there.
    const double column = std::min(std::floor(x), bounds.right - 1.0);
    const double row = std::min(std::floor(y), bounds.bottom - 1.0);
    const double fx = x - column;
    const double fy = y - row;
    const std::uint8_t* upper = planes.src + static_cast<std::ptrdiff_t>(row) * planes.srcStep +
                                static_cast<std::ptrdiff_t>(column) * Channels;
    const std::uint8_t* lower = upper + planes.srcStep;
    for (int c = 0; c < Channels; ++c) {
      const double top = upper[c] + fx * (upper[Channels + c] - upper[c]);
      const double bottom = lower[c] + fx * (lower[Channels + c] - lower[c]);
      out[c] = RoundToByte(top + fy * (bottom - top));
    }
  }
};

template <class Writer, int Channels>
void Fill(const RotatePlanes& planes, const Turn& turn) {
  const BackwardTables tables(turn, planes.dstRect);
  const SourceBounds bounds(planes.srcArea);
  for (int j = 0; j < planes.dstRect.height; ++j) {
    std::uint8_t* out = planes.dst +
                        (static_cast<std::ptrdiff_t>(planes.dstRect.y) + j) * planes.dstStep +
                        static_cast<std::ptrdiff_t>(planes.dstRect.x) * Channels;
    const double rowSin = tables.rowSin[static_cast<std::size_t>(j)];
    const double rowCos = tables.rowCos[static_cast<std::size_t>(j)];
    for (int i = 0; i < planes.dstRect.width; ++i, out += Channels) {
      const double x = tables.columnCos[static_cast<std::size_t>(i)] - rowSin;
      const double y = tables.columnSin[static_cast<std::size_t>(i)] + rowCos;
      if (bounds.Contains(x, y)) Writer::Write(planes, bounds, x, y, out);
    }
  }
}

template <int Channels>
void FillFor(const RotatePlanes& planes, const Turn& turn) {
  if (turn.MovesWholePixels()) {
    Fill<CopyPixel<Channels>, Channels>(planes, turn);
  } else {
    Fill<MixPixels<Channels>, Channels>(planes, turn);
  }
}

}  // namespace

void FillTurnedArea(const RotatePlanes& planes, const Turn& turn) {
  switch (planes.channels) {
    case 1: return FillFor<1>(planes, turn);
    case 3: return FillFor<3>(planes, turn);
    case 4: return FillFor<4>(planes, turn);
    default: return;
  }
}

}  // namespace imagingkit::rotate
