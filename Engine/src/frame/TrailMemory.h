// The trail's frames against the memory this process can get.
#pragma once

#include <cstdint>

#include "AvailableMemory.h"
#include "EngineState.h"

namespace drelix {

// Throws TrailDoesNotFit when the frames a trail pass of trailCount frames at
// width x height would still allocate do not fit in what the figures allow.
// A negative trail count holds no trail frames.
void RequireTrailMemory(const EngineState& engine, std::int32_t trailCount, std::int32_t width,
                        std::int32_t height, const MemoryFigures& figures);

// The same against the figures as they stand now.
void RequireTrailMemory(const EngineState& engine, std::int32_t trailCount, std::int32_t width,
                        std::int32_t height);

}  // namespace drelix
