// Trail frames that repeat the one fetched before them: a first render
// fetches the current frame for every trail slot, and a jump near the start
// of a clip fetches frame 0 for many of them.
#pragma once

#include "EngineState.h"
#include "HostFrameConversion.h"

namespace drelix {

// Stores a fetched frame that covers slot k (k >= 1) whole. One whose pixels
// are byte for byte those slot k - 1 holds (for k = 1, the current frame)
// shares that slot's buffer; any other gets its own, the leading rows it has
// in common with slot k - 1 copied from there rather than converted again.
void StoreCoveringTrailFrame(EngineState& engine, int k, HostFrameView frame);

}  // namespace drelix
