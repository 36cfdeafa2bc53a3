// Filter_InitPlugin, Filter_SetParameters and Filter_FinalizePlugin: the
// control calls around the per-frame work.
#include <cstdint>
#include <new>
#include <stdexcept>

#include <unistd.h>

#include "EngineState.h"
#include "TamsorDrelixLiteLib.h"
#include "TrailDerivation.h"

namespace drelix {

namespace {

void InitPlugin() {
  EngineState& engine = Engine();
  // A second start releases the images of the earlier frame store.
  engine.DeleteFrameStore();
  for (int k = 0; k < kFrameStoreSlots; ++k) engine.frameStore[k] = new TIppiImage(Rgb8);
  engine.previousFrame = 0;
  engine.currentFrame = 0;
  engine.started = true;
  // The new frame store holds no pixels yet: frames wait for parameters.
  engine.configured = false;
}

// A trail pass holds every trail frame at once. A frame so large that they
// cannot all be held in the machine's memory is refused here: mapped pages
// are only charged when touched, so otherwise the process would be killed in
// the middle of a pass instead of being told no.
void RefuseTrailBeyondMemory(std::int32_t trailCount, int width, int height) {
  if (trailCount < 0) return;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return;
  const double physical = static_cast<double>(pages) * static_cast<double>(pageSize);
  const double frameBytes = static_cast<double>(RowStride(width, Rgb8)) * height;
  // The trail slots, the current frame and the running composite.
  if (frameBytes * (trailCount + 2) > physical) {
    throw std::length_error("the trail of frames this size does not fit in memory");
  }
}

void SetParameters(int width, int height, float intensity, float zoomIntensity,
                   float centerXFixed, float centerYFixed) {
  // A size no image can hold is refused before anything changes.
  if (width < 0 || height < 0 || RowStride(width, Rgb8) < 0 ||
      RowStride(width, Rgb8) * height > INT32_MAX) {
    throw std::length_error("frame size cannot be held");
  }
  EngineState& engine = Engine();
  engine.configured = false;

  const BlendValues values = DeriveBlendValues(intensity, zoomIntensity, centerXFixed, centerYFixed);
  engine.zoomCenterX = values.zoomCenterX;
  engine.zoomCenterY = values.zoomCenterY;
  engine.trailWeight = values.trailWeight;
  engine.zoomFactor = values.zoomFactor;

  engine.trailStep = static_cast<float>(engine.nextTrailStep);
  engine.nextTrailStep = -1;

  engine.trailCount = DeriveTrailCount(engine.trailWeight);
  RefuseTrailBeyondMemory(engine.trailCount, width, height);

  // Every slot up to trailCount is black at the new size. A slot is only
  // made black when a pass needs it; until then its buffer is kept for reuse.
  for (int k = 0; k <= engine.trailCount; ++k) engine.MarkSlotBlack(k, width, height, true);

  if (engine.currentFrame == 0) engine.accumulator.Allocate(width, height);

  engine.frameHeight = height;
  engine.frameWidth = width;
  engine.configured = true;
}

}  // namespace

}  // namespace drelix

extern "C" {

int Filter_InitPlugin(int /*reserved*/) {
  try {
    drelix::InitPlugin();
    return 0;
  } catch (...) {
    drelix::Engine().DeleteFrameStore();
    drelix::Engine().started = false;
    return -1;
  }
}

int Filter_SetParameters(int width, int height, int /*rowBytes*/, float intensity,
                         float zoomIntensity, float centerXFixed, float centerYFixed) {
  if (!drelix::Engine().started) return -1;
  try {
    drelix::SetParameters(width, height, intensity, zoomIntensity, centerXFixed, centerYFixed);
    return 0;
  } catch (...) {
    drelix::Engine().configured = false;
    return -1;
  }
}

int Filter_FinalizePlugin(void) {
  drelix::EngineState& engine = drelix::Engine();
  engine.DeleteFrameStore();
  engine.started = false;
  engine.configured = false;
  return 0;
}

}  // extern "C"
