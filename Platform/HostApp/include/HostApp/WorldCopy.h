#pragma once

#include "HostSdk/EffectRecords.h"

namespace drelix::host {

// The host's world copy: the source rectangle of `src` into the destination
// rectangle of `dst`, a null rectangle standing for the whole world. When the
// two rectangles differ in size the source is scaled to the destination by
// nearest neighbour (each destination pixel takes the source pixel under its
// centre); pixels are copied with their alpha. Worlds without pixels,
// rectangles that are empty or reach outside their world, and a row stride
// smaller than the row give PF_Err_BAD_CALLBACK_PARAM and copy nothing. The
// two worlds must not share pixels.
PF_Err copyWorld(const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
                 const PF_Rect* dstRect);

}  // namespace drelix::host
