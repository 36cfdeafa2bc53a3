/*
 * Builds the turn of a rotation: MakeTurn reduces the angle to [0, 360), takes exact sine and
 * cosine at quarter turns and library ones otherwise, then picks shifts so that Forward maps the
 * centre onto itself. AxisAligned and MovesWholePixels compare the reduced angle exactly.
 */
#include "RotateGeometry.h"

#include <cmath>

namespace imagingkit::rotate {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Example: -90 gives trunc(-0.25) = 0, so -90, plus 360 is 270; 725 gives 725 - 720 = 5.
double ReduceAngle(double angle) {
  double reduced = angle - std::trunc(angle / 360.0) * 360.0;
  if (reduced < 0.0) reduced += 360.0;
  return reduced;
}

bool IsWhole(double value) { return value == std::floor(value); }

}  // namespace

bool Turn::AxisAligned() const {
  return angle == 0.0 || angle == 90.0 || angle == 180.0 || angle == 270.0;
}

bool Turn::MovesWholePixels() const {
  // False at angle 0 even with whole shifts.
  return angle != 0.0 && AxisAligned() && IsWhole(shiftX) && IsWhole(shiftY);
}

Point Turn::Forward(Point source) const {
  return {source.x * cosA + source.y * sinA + shiftX, -source.x * sinA + source.y * cosA + shiftY};
}

Turn MakeTurn(double angle, double xCenter, double yCenter) {
  Turn turn{};
  turn.angle = ReduceAngle(angle);
  // Quarter turns take exact values: sin(pi) and cos(pi / 2) are not 0 in
  // floating point, and whole-pixel moves depend on exact shifts.
  if (turn.angle == 0.0) {
    turn.cosA = 1.0;
    turn.sinA = 0.0;
  } else if (turn.angle == 90.0) {
    turn.cosA = 0.0;
    turn.sinA = 1.0;
  } else if (turn.angle == 180.0) {
    turn.cosA = -1.0;
    turn.sinA = 0.0;
  } else if (turn.angle == 270.0) {
    turn.cosA = 0.0;
    turn.sinA = -1.0;
  } else {
    const double radians = turn.angle * (kPi / 180.0);
    turn.cosA = std::cos(radians);
    turn.sinA = std::sin(radians);
  }
  // Example: angle 90, centre (2, 3) gives shifts (-1, 5), and Forward(2, 3) = (3 - 1, -2 + 5) =
  // (2, 3).
  turn.shiftX = xCenter - xCenter * turn.cosA - yCenter * turn.sinA;
  turn.shiftY = yCenter - yCenter * turn.cosA + xCenter * turn.sinA;
  return turn;
}

}  // namespace imagingkit::rotate
