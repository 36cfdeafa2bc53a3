/*
 * Throws TrailDoesNotFit when FitsInMemory rejects the bytes the engine still has to allocate for
 * a trail pass; a negative count or zero bytes is never checked.
 */
#include "TrailMemory.h"

#include "EngineCalls.h"

namespace drelix {

void RequireTrailMemory(const EngineState& engine, std::int32_t trailCount, std::int32_t width,
                        std::int32_t height, const MemoryFigures& figures) {
  if (trailCount < 0) return;
  const std::uint64_t needed = engine.TrailBytesToAllocate(trailCount, width, height);
  if (needed != 0 && !FitsInMemory(needed, figures)) throw TrailDoesNotFit();
}

void RequireTrailMemory(const EngineState& engine, std::int32_t trailCount, std::int32_t width,
                        std::int32_t height) {
  // When no bytes are needed, this returns before ReadMemoryFigures is called.
  if (trailCount < 0 || engine.TrailBytesToAllocate(trailCount, width, height) == 0) return;
  RequireTrailMemory(engine, trailCount, width, height, ReadMemoryFigures());
}

}  // namespace drelix
