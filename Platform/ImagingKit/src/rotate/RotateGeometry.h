// The turn of a rotation: reduced angle, its sine and cosine, and the shifts
// that keep the centre in place. Source coordinates are (pixel index within
// a memory row, memory row); destination coordinates likewise.
#pragma once

namespace imagingkit::rotate {

struct Point {
  double x;
  double y;
};

struct Turn {
  double angle;  // degrees, reduced to [0, 360)
  double cosA;
  double sinA;
  double shiftX;
  double shiftY;

  // 0, 90, 180 or 270: every side of the turned outline lies along an axis.
  bool AxisAligned() const;
  // 90, 180 or 270 with whole shifts: every source pixel lands on a
  // destination pixel.
  bool MovesWholePixels() const;

  // Where a source position lands in the destination.
  Point Forward(Point source) const;
};

// Angle in degrees, centre in source coordinates; all finite.
Turn MakeTurn(double angle, double xCenter, double yCenter);

}  // namespace imagingkit::rotate
