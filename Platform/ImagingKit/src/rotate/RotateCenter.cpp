// Entry points of the rotation: argument checks in their fixed order, the
// choice between whole-pixel moves and interpolation, and the edge smoothing.
#include "ImagingKit/Rotate.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "EntryCheck.h"
#include "RotateGeometry.h"
#include "RotateKernels.h"

namespace imagingkit {

namespace {

// Clears the RotateSmoothEdge bits, so that the interpolation is compared without the smoothing
// flag.
constexpr int kInterpolationMask = ~RotateSmoothEdge;
// After masking, this is the only interpolation accepted; any other value gives
// StatusInterpolationError.
constexpr int kLinear = 2;

// The arguments shared by the three public entry points, passed on as one value.
struct RotateCall {
  const std::uint8_t* src;
  Size srcSize;
  int srcStep;
  Rect srcRect;
  std::uint8_t* dst;
  int dstStep;
  Rect dstRect;
  double angle;
  double xCenter;
  double yCenter;
  int interpolation;
};

// The checks run in a fixed order: buffers and rectangles through entry::Check, then the
// finiteness of the angle and centre, then the interpolation. The first failure is returned, so a
// call with several faults reports only the earliest.
Status CheckCall(const RotateCall& call, int channels) {
  // The destination is walked from its first pixel to the far corner of
  // dstRect.
  if (const Status status = entry::Check({},
                                          {{call.src, call.srcStep, call.srcSize, channels}},
                                          {call.dst, call.dstStep, Size{0, 0}, channels},
                                          {call.srcRect, true},
                                          {call.dstRect, true});
      status != StatusOk) {
    return status;
  }
  if (!std::isfinite(call.angle) || !std::isfinite(call.xCenter) || !std::isfinite(call.yCenter)) {
    return StatusBadArgumentError;
  }
  // For example, kLinear | RotateSmoothEdge passes, and so does kLinear alone.
  if ((call.interpolation & kInterpolationMask) != kLinear) return StatusInterpolationError;
  return StatusOk;
}

Status Rotate(const RotateCall& call, int channels) {
  if (const Status refused = CheckCall(call, channels); refused != StatusOk) return refused;

  // The turn's shifts are derived from the centre, so they are tested on their own even though the
  // centre itself passed as finite.
  const rotate::Turn turn = rotate::MakeTurn(call.angle, call.xCenter, call.yCenter);
  // A centre near the double range can push a shift past it.
  if (!std::isfinite(turn.shiftX) || !std::isfinite(turn.shiftY)) return StatusBadArgumentError;

  // The fill reads this area, not srcRect, and the 2 x 2 size test below applies to it.
  const Rect area = entry::PartOnPlane(call.srcRect, call.srcSize);
  // This is decided once and used twice: for the size test and to skip the smoothing.
  const bool wholePixels = turn.MovesWholePixels();
  // Interpolation reads 2 x 2 neighbours.
  if (!wholePixels && (area.width < 2 || area.height < 2)) return StatusSizeError;

  const rotate::RotatePlanes planes{call.src, call.srcStep, area,     call.dst,
                                    call.dstStep, call.dstRect, channels};
  // FillTurnedArea builds per-axis vectors sized by dstRect. Either allocation failure is reported
  // as StatusMemAllocError, before any pixel is written.
  try {
    rotate::FillTurnedArea(planes, turn);
  } catch (const std::bad_alloc&) {
    // The per-axis tables are made before the first pixel is written.
    return StatusMemAllocError;
  } catch (const std::length_error&) {
    return StatusMemAllocError;
  }
  // Smoothing runs only after an interpolated fill with the flag set; whole-pixel moves ignore the
  // flag.
  if (!wholePixels && (call.interpolation & RotateSmoothEdge) != 0) {
    rotate::SmoothSlantedEdges(planes, turn);
  }
  return StatusOk;
}

}  // namespace

// The three entry points differ only in the channel count they pass: 1 here, 3 and 4 below.
Status RotateCenterGray8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                         std::uint8_t* dst, int dstStep, Rect dstRect, double angle,
                         double xCenter, double yCenter, int interpolation) {
  return Rotate({src, srcSize, srcStep, srcRect, dst, dstStep, dstRect, angle, xCenter, yCenter,
                 interpolation},
                1);
}

Status RotateCenterRgb8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                        std::uint8_t* dst, int dstStep, Rect dstRect, double angle,
                        double xCenter, double yCenter, int interpolation) {
  return Rotate({src, srcSize, srcStep, srcRect, dst, dstStep, dstRect, angle, xCenter, yCenter,
                 interpolation},
                3);
}

Status RotateCenterRgba8(const std::uint8_t* src, Size srcSize, int srcStep, Rect srcRect,
                         std::uint8_t* dst, int dstStep, Rect dstRect, double angle,
                         double xCenter, double yCenter, int interpolation) {
  return Rotate({src, srcSize, srcStep, srcRect, dst, dstStep, dstRect, angle, xCenter, yCenter,
                 interpolation},
                4);
}

}  // namespace imagingkit
