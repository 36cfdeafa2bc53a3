// The one argument check that every public function of the kit runs before
// it touches a byte, so a refused call writes nothing and the typed kernels
// behind it deal only in pixels.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ImagingKit/Types.h"

namespace imagingkit::entry {

// One buffer as an operation walks it: size.height rows of size.width
// pixels, rows step bytes apart, from address on.
struct Plane {
  const void* address;
  int step;
  Size size;
  int bytesPerPixel;
};

// A rectangle of a plane that a call names. Of a read plane it is the part
// taken, and may reach past the plane's size (the rest is ignored); of the
// written plane it is the part that may be written, and the plane then walks
// from address to the rectangle's far corner.
struct Area {
  Rect rect;
  bool given = false;
};

// Refuses, in this order:
//   a null address                                          NullPointerError
//   a plane side of 0 or less; a read area with a side of 0
//   or less or a negative origin                            SizeError
//   a read area whose origin lies at or beyond its plane    NoOperation
//   a written area with a side of 0 or less or a negative
//   origin                                                  SizeError
//   the call's own verdict on its other arguments           (its status)
//   a step not positive or shorter than a row (rows would
//   overlap one another)                                    StepError
//   a written plane that shares bytes with a read one       BadArgumentError
//
// addresses are further ones the call dereferences (channel orders, fill
// values); readArea is an area of the first read plane. ownArguments is the
// call's verdict on its other arguments (factors, borders).
Status Check(std::initializer_list<const void*> addresses, std::initializer_list<Plane> reads, const Plane& written,
             const Area& readArea = {}, const Area& writtenArea = {}, Status ownArguments = StatusOk);

// The part of a read area that lies on its plane of this size; for an area
// that passed the check, never empty.
inline Rect PartOnPlane(const Rect& area, Size size) {
  return {area.x, area.y, area.width < size.width - area.x ? area.width : size.width - area.x,
          area.height < size.height - area.y ? area.height : size.height - area.y};
}

}  // namespace imagingkit::entry
