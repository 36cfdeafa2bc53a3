// Argument checks shared by the pixel operations: every operation refuses its
// arguments before it touches a byte, so a refused call writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ImagingKit/Types.h"

namespace imagingkit::planecheck {

// One buffer as an operation walks it: size.height rows of size.width pixels,
// rows step bytes apart.
struct Plane {
  const void* address;
  int step;
  Size size;
  int bytesPerPixel;
};

// Bytes from the first pixel of a plane to one past its last pixel; only
// meaningful for a plane that passed the size check.
inline std::uint64_t Extent(const Plane& plane) {
  return static_cast<std::uint64_t>(plane.size.height - 1) * static_cast<std::uint64_t>(plane.step) +
         static_cast<std::uint64_t>(plane.size.width) * static_cast<std::uint64_t>(plane.bytesPerPixel);
}

inline bool Overlap(const Plane& a, const Plane& b) {
  const auto aBegin = reinterpret_cast<std::uintptr_t>(a.address);
  const auto bBegin = reinterpret_cast<std::uintptr_t>(b.address);
  return aBegin < bBegin + Extent(b) && bBegin < aBegin + Extent(a);
}

// Refuses, in this order, a null address, a side of 0 or less, a step that is
// not positive or shorter than a row (shorter rows would overlap one another,
// and for an in-place operation alias the pixels being moved), and a written
// plane that shares bytes with a read one.
inline Status CheckPlanes(std::initializer_list<Plane> reads, const Plane& written) {
  if (written.address == nullptr) return StatusNullPointerError;
  for (const Plane& plane : reads) {
    if (plane.address == nullptr) return StatusNullPointerError;
  }
  if (written.size.width <= 0 || written.size.height <= 0) return StatusSizeError;
  for (const Plane& plane : reads) {
    if (plane.size.width <= 0 || plane.size.height <= 0) return StatusSizeError;
  }
  auto stepHolds = [](const Plane& plane) {
    return plane.step > 0 && static_cast<std::int64_t>(plane.size.width) * plane.bytesPerPixel <= plane.step;
  };
  if (!stepHolds(written)) return StatusStepError;
  for (const Plane& plane : reads) {
    if (!stepHolds(plane)) return StatusStepError;
  }
  for (const Plane& plane : reads) {
    if (Overlap(plane, written)) return StatusBadArgumentError;
  }
  return StatusOk;
}

inline Status CheckInPlace(const Plane& image) { return CheckPlanes({}, image); }

}  // namespace imagingkit::planecheck
