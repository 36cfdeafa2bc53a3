/*
 * Copies a rectangle of four-byte pixels between two effect worlds, or the whole world where a
 * rectangle is null. Equal sizes copy row by row; other sizes scale by nearest neighbour through
 * per-column and per-row source tables. Copying nothing, it returns PF_Err_BAD_CALLBACK_PARAM for
 * a null world, missing data, a side below 1, rows shorter than width*4 bytes, or an empty
 * rectangle or one outside its world.
 */
#include "HostApp/WorldCopy.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace drelix::host {
namespace {

bool usableWorld(const PF_EffectWorld* w) {
  if (w == nullptr || w->data == nullptr || w->width < 1 || w->height < 1) return false;
  const std::int64_t rowBytes = w->rowbytes;
  // The magnitude is tested so that a negative rowbytes, with rows running upward in memory, is
  // still accepted; rowOf multiplies by it signed.
  return std::llabs(rowBytes) >= static_cast<std::int64_t>(w->width) * 4;
}

bool rectangleIn(const PF_EffectWorld* w, const PF_Rect* r, PF_Rect* out) {
  if (r == nullptr) {
    *out = PF_Rect{0, 0, w->width, w->height};
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->right > w->width || r->bottom > w->height ||
      r->left >= r->right || r->top >= r->bottom) {
    return false;
  }
  *out = *r;
  return true;
}

const std::uint8_t* rowOf(const PF_EffectWorld* w, A_long y) {
  return reinterpret_cast<const std::uint8_t*>(w->data) +
         static_cast<std::ptrdiff_t>(y) * w->rowbytes;
}

std::uint8_t* rowOf(PF_EffectWorld* w, A_long y) {
  return reinterpret_cast<std::uint8_t*>(w->data) + static_cast<std::ptrdiff_t>(y) * w->rowbytes;
}

// Source index under the centre of each of `count` destination cells.
std::vector<A_long> nearestTable(A_long srcStart, A_long srcCount, A_long count) {
  std::vector<A_long> table(static_cast<std::size_t>(count));
  for (A_long i = 0; i < count; ++i) {
    // Maps the centre of destination cell i into the source in integer arithmetic: 4 source pixels
    // into 2 give 1 and 3, and 2 into 4 give 0, 0, 1, 1.
    const std::int64_t scaled =
        (2 * static_cast<std::int64_t>(i) + 1) * srcCount / (2 * static_cast<std::int64_t>(count));
    table[static_cast<std::size_t>(i)] = srcStart + static_cast<A_long>(scaled);
  }
  return table;
}

}  // namespace

PF_Err copyWorld(const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
                 const PF_Rect* dstRect) {
  if (!usableWorld(src) || !usableWorld(dst)) return PF_Err_BAD_CALLBACK_PARAM;
  PF_Rect s{};
  PF_Rect d{};
  if (!rectangleIn(src, srcRect, &s) || !rectangleIn(dst, dstRect, &d))
    return PF_Err_BAD_CALLBACK_PARAM;

  const A_long srcW = s.right - s.left;
  const A_long srcH = s.bottom - s.top;
  const A_long dstW = d.right - d.left;
  const A_long dstH = d.bottom - d.top;
  if (srcW == dstW && srcH == dstH) {
    for (A_long y = 0; y < dstH; ++y) {
      std::memcpy(rowOf(dst, d.top + y) + static_cast<std::size_t>(d.left) * 4,
                  rowOf(src, s.top + y) + static_cast<std::size_t>(s.left) * 4,
                  static_cast<std::size_t>(dstW) * 4);
    }
    return PF_Err_NONE;
  }

  const std::vector<A_long> columns = nearestTable(s.left, srcW, dstW);
  const std::vector<A_long> rows = nearestTable(s.top, srcH, dstH);
  for (A_long y = 0; y < dstH; ++y) {
    // Each destination pixel takes the source pixel found under its centre through the row and
    // column tables.
    const std::uint8_t* in = rowOf(src, rows[static_cast<std::size_t>(y)]);
    std::uint8_t* out = rowOf(dst, d.top + y) + static_cast<std::size_t>(d.left) * 4;
    for (A_long x = 0; x < dstW; ++x, out += 4) {
      std::memcpy(out, in + static_cast<std::size_t>(columns[static_cast<std::size_t>(x)]) * 4, 4);
    }
  }
  return PF_Err_NONE;
}

}  // namespace drelix::host
