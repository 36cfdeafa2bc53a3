// The zoomed blend: every pixel of a target frame is mixed with the running
// composite read at a position pulled toward the zoom centre.
#pragma once

#include "IppiImage.h"
#include "TrailDerivation.h"

namespace drelix {

enum class BlendPrecision {
  Double,          // v = (1 - w) g + w t, all in double precision
  SingleProducts,  // v = f((1 - w) g) + f(w t), the products rounded to float
};

struct BlendOptions {
  BlendPrecision precision;
  // Leave the target unchanged when the source has fewer rows than the frame.
  bool rowGuard;
};

// Called with each memory row of the target once that row is final, so a
// caller can pass the row on while it is still in cache.
struct RowDone {
  void (*function)(void* context, int row) = nullptr;
  void* context = nullptr;
};

// Blends source (the running composite) into target, a frame of frameWidth x
// frameHeight Rgb8 pixels. Target pixels whose source position lies outside
// the frame or outside the source stay unchanged. rowReady, when given, is
// called with each memory row of the target just before that row is blended,
// so a caller can fill the target row by row as the blend reaches it.
void BlendZoomed(TIppiImage& target, const TIppiImage& source, int frameWidth, int frameHeight,
                 const BlendValues& values, BlendOptions options, RowDone rowDone = {},
                 RowDone rowReady = {});

}  // namespace drelix
