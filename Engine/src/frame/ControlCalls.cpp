// Filter_InitPlugin, Filter_SetParameters and Filter_FinalizePlugin: the
// control calls around the per-frame work.
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "EngineCalls.h"
#include "EngineState.h"
#include "TamsorDrelixLiteLib.h"
#include "TrailDerivation.h"
#include "TrailMemory.h"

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
  engine.lastTrailFit = EngineState::TrailFit{};
  // The new frame store holds no pixels yet: frames wait for parameters.
  engine.configured = false;
}

void SetParameters(int width, int height, float intensity, float zoomIntensity,
                   float centerXFixed, float centerYFixed) {
  // A size no image can hold is refused before anything changes.
  if (width < 0 || height < 0) throw std::invalid_argument("frame size is negative");
  if (RowStride(width, Rgb8) < 0 || RowStride(width, Rgb8) * height > INT32_MAX) {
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
  // A trail pass holds every trail frame at once: a trail that cannot be held
  // is refused now rather than when the pass runs out of memory. Parameters
  // that stay as they were need no second look; a trail pass looks again.
  const EngineState::TrailFit fit{width, height, engine.trailCount};
  if (fit.width != engine.lastTrailFit.width || fit.height != engine.lastTrailFit.height ||
      fit.trailCount != engine.lastTrailFit.trailCount) {
    engine.lastTrailFit = EngineState::TrailFit{};
    RequireTrailMemory(engine, engine.trailCount, width, height);
    engine.lastTrailFit = fit;
  }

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
  const drelix::EngineCallScope scope;
  if (!scope.Entered()) return drelix::Refuse(EBUSY);
  try {
    drelix::InitPlugin();
    return 0;
  } catch (...) {
    drelix::Engine().DeleteFrameStore();
    drelix::Engine().started = false;
    return drelix::RefuseForCurrentException();
  }
}

int Filter_SetParameters(int width, int height, int /*rowBytes*/, float intensity,
                         float zoomIntensity, float centerXFixed, float centerYFixed) {
  const drelix::EngineCallScope scope;
  if (!scope.Entered()) return drelix::Refuse(EBUSY);
  if (!drelix::Engine().started) return drelix::Refuse(EINVAL);
  try {
    drelix::SetParameters(width, height, intensity, zoomIntensity, centerXFixed, centerYFixed);
    return 0;
  } catch (...) {
    drelix::Engine().configured = false;
    return drelix::RefuseForCurrentException();
  }
}

int Filter_FinalizePlugin(void) {
  const drelix::EngineCallScope scope;
  if (!scope.Entered()) return drelix::Refuse(EBUSY);
  drelix::EngineState& engine = drelix::Engine();
  engine.DeleteFrameStore();
  engine.started = false;
  engine.configured = false;
  return 0;
}

}  // extern "C"
