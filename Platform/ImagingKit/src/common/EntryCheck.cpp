/*
 * Implements Check's fixed order of refusals, each returning at the first failure: null addresses,
 * then sides and areas, then the caller's own status, then steps, then overlap between the written
 * plane and any read plane. Walk turns a plane, or the area written in it, into 64-bit pixels per
 * row and rows, which the step test and the byte extent both use.
 */
#include "EntryCheck.h"

#include <cstdint>

namespace imagingkit::entry {

namespace {

bool SidesPositive(Size size) { return size.width > 0 && size.height > 0; }

bool AreaShaped(const Rect& rect) { return rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0; }

// Pixels per row and rows walked, in 64 bits: a written area's far corner
// may lie beyond any int.
struct Walk {
  std::int64_t rowPixels;
  std::int64_t rows;
};

// Example: a given area at (10, 5) of 20 by 3 walks 30 pixels per row and 8 rows, from the plane's
// address.
Walk WalkOf(const Plane& plane, const Area& area) {
  if (area.given) {
    return {static_cast<std::int64_t>(area.rect.x) + area.rect.width,
            static_cast<std::int64_t>(area.rect.y) + area.rect.height};
  }
  return {plane.size.width, plane.size.height};
}

bool StepHolds(const Plane& plane, const Walk& walk) {
  return plane.step > 0 && walk.rowPixels * plane.bytesPerPixel <= plane.step;
}

// Bytes from the first pixel to one past the last; meaningful once the sides
// and step have passed.
std::uint64_t Extent(const Plane& plane, const Walk& walk) {
  // Example: 8 rows, step 128, 30 pixels of 4 bytes gives 7 * 128 + 120 = 1016 bytes.
  return static_cast<std::uint64_t>(walk.rows - 1) * static_cast<std::uint64_t>(plane.step) +
         static_cast<std::uint64_t>(walk.rowPixels) * static_cast<std::uint64_t>(plane.bytesPerPixel);
}

bool Overlap(const Plane& a, const Walk& aWalk, const Plane& b, const Walk& bWalk) {
  const auto aBegin = reinterpret_cast<std::uintptr_t>(a.address);
  const auto bBegin = reinterpret_cast<std::uintptr_t>(b.address);
  // Spans are half-open, so a plane that ends exactly where the other begins does not overlap it.
  return aBegin < bBegin + Extent(b, bWalk) && bBegin < aBegin + Extent(a, aWalk);
}

}  // namespace

Status Check(std::initializer_list<const void*> addresses, std::initializer_list<Plane> reads, const Plane& written,
             const Area& readArea, const Area& writtenArea, Status ownArguments) {
  for (const void* address : addresses) {
    if (address == nullptr) return StatusNullPointerError;
  }
  if (written.address == nullptr) return StatusNullPointerError;
  for (const Plane& plane : reads) {
    if (plane.address == nullptr) return StatusNullPointerError;
  }

  for (const Plane& plane : reads) {
    if (!SidesPositive(plane.size)) return StatusSizeError;
  }
  if (readArea.given) {
    if (!AreaShaped(readArea.rect)) return StatusSizeError;
    const Size& whole = reads.begin()->size;
    if (readArea.rect.x >= whole.width || readArea.rect.y >= whole.height) return StatusNoOperation;
  }
  // With an area given only its rectangle is checked, not the written plane's size.
  if (writtenArea.given ? !AreaShaped(writtenArea.rect) : !SidesPositive(written.size)) {
    return StatusSizeError;
  }

  if (ownArguments != StatusOk) return ownArguments;

  const Walk writtenWalk = WalkOf(written, writtenArea);
  if (!StepHolds(written, writtenWalk)) return StatusStepError;
  for (const Plane& plane : reads) {
    // Read planes are walked over their whole size, because a read area may reach past the plane.
    if (!StepHolds(plane, WalkOf(plane, Area{}))) return StatusStepError;
  }

  for (const Plane& plane : reads) {
    if (Overlap(plane, WalkOf(plane, Area{}), written, writtenWalk)) return StatusBadArgumentError;
  }
  return StatusOk;
}

}  // namespace imagingkit::entry
