// The plain per-pixel steps of the rotation's fill, included by each level's
// file and instantiated there under that level's tag. Only plain arithmetic
// here and no library templates, whose single linked copy could come from a
// file compiled for wider instructions.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "RotateFillTile.h"

namespace imagingkit::rotate {

template <class Loops>
struct PixelSteps {
  // std::clamp and std::min, spelled out so that a tie returns the position
  // itself, as the vector loops' max/min do.
  static double Clamp(double value, double low, double high) {
    return value < low ? low : (high < value ? high : value);
  }
  static double Min(double a, double b) { return b < a ? b : a; }

  static bool Contains(const TurnedArea& area, double x, double y) {
    return x >= area.left - kEdgeTolerance && x <= area.right + kEdgeTolerance && y >= area.top - kEdgeTolerance &&
           y <= area.bottom + kEdgeTolerance;
  }

  template <int Channels>
  static void Mix(const RotatePlanes& planes, const TurnedArea& area, double x, double y, std::uint8_t* out) {
    x = Clamp(x, area.left, area.right);
    y = Clamp(y, area.top, area.bottom);
    // The lower neighbour stops one short of the last pixel so that both
    // neighbours lie in the source; the fraction then reaches 1 there.
    const double column = Min(std::floor(x), area.right - 1.0);
    const double row = Min(std::floor(y), area.bottom - 1.0);
    const double fx = x - column;
    const double fy = y - row;
    const std::uint8_t* upper = planes.src + static_cast<std::ptrdiff_t>(row) * planes.srcStep +
                                static_cast<std::ptrdiff_t>(column) * Channels;
    const std::uint8_t* lower = upper + planes.srcStep;
    for (int c = 0; c < Channels; ++c) {
      const double top = upper[c] + fx * (upper[Channels + c] - upper[c]);
      const double bottom = lower[c] + fx * (lower[Channels + c] - lower[c]);
      const double value = top + fy * (bottom - top);
      // Rounded to nearest and held to 0..255, as RoundToByte does.
      out[c] = !(value > 0.0) ? 0 : (value >= 255.0 ? 255 : static_cast<std::uint8_t>(value + 0.5));
    }
  }

  // Whole-pixel moves: the position is a whole number within the bounds.
  template <int Channels>
  static void Copy(const RotatePlanes& planes, const TurnedArea& area, double x, double y, std::uint8_t* out) {
    const auto column = static_cast<std::ptrdiff_t>(Clamp(x, area.left, area.right));
    const auto row = static_cast<std::ptrdiff_t>(Clamp(y, area.top, area.bottom));
    const std::uint8_t* in = planes.src + row * planes.srcStep + column * Channels;
    for (int c = 0; c < Channels; ++c) out[c] = in[c];
  }

  // Works on copies of the area and the planes: the byte stores may alias
  // anything else and would force their reload for every pixel.
  template <int Channels, bool WholePixels>
  static int Fill(const TurnedArea& turnedArea, const Tile& tile) {
    const TurnedArea area = turnedArea;
    const RotatePlanes planes = *turnedArea.planes;
    for (int j = tile.rowBegin; j < tile.rowEnd; ++j) {
      std::uint8_t* out = planes.dst + (static_cast<std::ptrdiff_t>(planes.dstRect.y) + j) * planes.dstStep +
                          (static_cast<std::ptrdiff_t>(planes.dstRect.x) + tile.columnBegin) * Channels;
      const double rowSin = area.rowSin[j];
      const double rowCos = area.rowCos[j];
      for (int i = tile.columnBegin; i < tile.columnEnd; ++i, out += Channels) {
        const double x = area.columnCos[i] - rowSin;
        const double y = area.columnSin[i] + rowCos;
        if (!Contains(area, x, y)) continue;
        if constexpr (WholePixels) {
          Copy<Channels>(planes, area, x, y, out);
        } else {
          Mix<Channels>(planes, area, x, y, out);
        }
      }
    }
    return tile.columnEnd;
  }
};

}  // namespace imagingkit::rotate
