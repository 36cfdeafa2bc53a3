// The pixel loops of the rotation, each for 1, 3 or 4 bytes per pixel.
#pragma once

#include <cstdint>

#include "ImagingKit/Types.h"
#include "RotateGeometry.h"

namespace imagingkit::rotate {

struct RotatePlanes {
  const std::uint8_t* src;  // the source image's first pixel
  int srcStep;
  Rect srcArea;             // the part of the source turned, within the source
  std::uint8_t* dst;        // the destination image's first pixel
  int dstStep;
  Rect dstRect;             // the part of the destination that may be written
  int channels;
};

// A mixed channel value rounded to nearest, held to 0..255.
inline std::uint8_t RoundToByte(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  return static_cast<std::uint8_t>(value + 0.5);
}

// Writes every destination pixel of dstRect whose position maps back into
// srcArea: the source pixel itself when the turn moves whole pixels, else the
// linear mix of the 2 x 2 source pixels around the position (srcArea at least
// 2 x 2). Throws std::bad_alloc when its per-axis tables cannot be had.
void FillTurnedArea(const RotatePlanes& planes, const Turn& turn);

// Blends the pixels along the slanting sides of the turned outline with
// their neighbour across it, by how much of them the outline covers.
void SmoothSlantedEdges(const RotatePlanes& planes, const Turn& turn);

}  // namespace imagingkit::rotate
