// Filter_ProcessFrame: one frame composited with its trail of earlier frames.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "BlendZoomed.h"
#include "EngineCalls.h"
#include "EngineState.h"
#include "HostFrameConversion.h"
#include "NumericConversions.h"
#include "RepeatedTrailFrames.h"
#include "TamsorDrelixLiteLib.h"
#include "TrailMemory.h"

namespace drelix {

namespace {

struct FrameCallbacks {
  GetSourceFrameFunc getSourceFrame;
  ReleaseSourceFrameFunc releaseSourceFrame;
  GetFrameParametersFunc getFrameParameters;
  void* userData;
};

BlendValues StoredBlendValues(const EngineState& engine) {
  return BlendValues{engine.trailWeight, engine.zoomFactor, engine.zoomCenterX, engine.zoomCenterY};
}

// Copies the overlap of a fetched frame into the slot. A negative reported
// size counts as no pixels.
void CopyFetchedFrame(const void* pixels, std::int32_t rowBytes, std::int32_t reportedWidth,
                      std::int32_t reportedHeight, const EngineState& engine, TIppiImage& slot) {
  const int width = std::min({std::max(reportedWidth, 0), engine.frameWidth, slot.width});
  const int height = std::min({std::max(reportedHeight, 0), engine.frameHeight, slot.height});
  if (slot.data == nullptr) return;
  HostToRgbStreaming(HostFrameView{pixels, rowBytes}, width, height, slot);
}

// A frame checked out from the host, given back exactly once however the
// work on it ends.
class CheckedOutFrame {
 public:
  CheckedOutFrame(const FrameCallbacks& callbacks, std::int32_t offset, int width, int height)
      : callbacks_(callbacks), width_(width), height_(height) {
    checkedOut_ = callbacks.getSourceFrame(callbacks.userData, offset, &width_, &height_,
                                           &rowBytes_, &pixels_, &handle_) != -1;
  }
  ~CheckedOutFrame() {
    if (checkedOut_) callbacks_.releaseSourceFrame(callbacks_.userData, handle_);
  }
  CheckedOutFrame(const CheckedOutFrame&) = delete;
  CheckedOutFrame& operator=(const CheckedOutFrame&) = delete;

  // Pixels to read: none when the fetch failed or the layer has none there.
  const void* Pixels() const { return checkedOut_ ? pixels_ : nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::int32_t RowBytes() const { return rowBytes_; }

 private:
  const FrameCallbacks& callbacks_;
  bool checkedOut_ = false;
  int width_;
  int height_;
  int rowBytes_ = 0;
  void* pixels_ = nullptr;
  void* handle_ = nullptr;
};

void FetchCurrentTime(const FrameCallbacks& callbacks) {
  const CheckedOutFrame frame(callbacks, 0, 0, 0);
}

// The frame being composited. The engine's counters take these values only
// once the frame is done, so a frame that fails leaves them as they were.
struct FrameIndex {
  std::int32_t currentFrame;
  std::int32_t frameCount;
};

// The trail frame k is fetched at its offset clamped into the layer's range;
// the lower bound, frame 0, wins when the two cross.
std::int32_t ClampedTrailOffset(const EngineState& engine, const FrameIndex& index, int k) {
  const std::int64_t upper = static_cast<std::int64_t>(index.frameCount) - index.currentFrame - 1;
  const std::int64_t lower = -static_cast<std::int64_t>(index.currentFrame);
  const std::int64_t offset =
      std::max(lower, std::min(static_cast<std::int64_t>(engine.trailOffsets[k]), upper));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, INT32_MIN, INT32_MAX));
}

void FetchTrailFrames(EngineState& engine, const FrameCallbacks& callbacks, const FrameIndex& index) {
  for (int k = 1; k <= engine.trailCount; ++k) {
    const CheckedOutFrame frame(callbacks, ClampedTrailOffset(engine, index, k), engine.frameWidth,
                                engine.frameHeight);
    if (frame.Pixels() == nullptr) continue;
    // A frame that covers the whole slot overwrites it. The overlap of a
    // smaller one is copied into the slot as the parameters left it, marked
    // black, so the rest is black (a caller that skips the parameters gets
    // what the slot held before there).
    const bool coversSlot =
        frame.Width() >= engine.frameWidth && frame.Height() >= engine.frameHeight;
    if (coversSlot) {
      StoreCoveringTrailFrame(engine, k, HostFrameView{frame.Pixels(), frame.RowBytes()});
    } else {
      CopyFetchedFrame(frame.Pixels(), frame.RowBytes(), frame.Width(), frame.Height(), engine,
                       engine.Slot(k));
    }
  }
}

// The host's output frame, written row by row as the result's rows become
// final, while they are still in cache.
struct HostOutput {
  void* pixels;
  std::int32_t rowBytes;
};

// What the blends of a frame need beyond the frame store, all made before
// the first of them, so that once blending begins nothing can fail.
struct BlendWorkspace {
  explicit BlendWorkspace(const EngineState& engine) : plans(engine.frameWidth) {}

  BlendPlanStorage plans;
  // A frame-size buffer that takes the place of a running composite of
  // another size (left by a render at an earlier size): a composite that
  // restarts from the input takes it at once, and the trail pass that
  // blends from one trades it in for the old buffer after that blend. Either
  // way the old buffer is given back there and then, and the slots keep
  // frame-size buffers only.
  TIppiImage frameSizedSpare{Rgb8};

  void PrepareSpare(const EngineState& engine) {
    if (!engine.HoldsFrameSize(engine.accumulator)) {
      frameSizedSpare.Allocate(engine.frameWidth, engine.frameHeight);
    }
  }
  // A buffer a blend handed back that is not of frame size trades places
  // with the spare.
  void KeepFrameSized(const EngineState& engine, TIppiImage& handedBack) {
    if (!engine.HoldsFrameSize(handedBack) && engine.HoldsFrameSize(frameSizedSpare)) {
      handedBack.SwapBuffers(frameSizedSpare);
      frameSizedSpare.FreeData();
    }
  }
  // Frame 1 restarts the running composite from the input.
  void RestartComposite(EngineState& engine, const TIppiImage& current) {
    if (!engine.HoldsFrameSize(engine.accumulator)) {
      engine.accumulator.SwapBuffers(frameSizedSpare);
      frameSizedSpare.FreeData();  // the old composite is not read again
    }
    engine.accumulator.Assign(current);  // one block move between buffers of one size
  }
};

// The frame that follows the previous one: intake, blend and output in one
// pass over the rows. With input given, the input is read row by row here;
// otherwise the current frame already holds it.
void FeedbackPass(EngineState& engine, BlendWorkspace& workspace, const HostOutput& output,
                  const HostFrameView* input) {
  TIppiImage& current = engine.Slot(0);
  ZoomedBlend blend(current, engine.accumulator, engine.frameWidth, engine.frameHeight,
                    StoredBlendValues(engine), BlendOptions{BlendPrecision::SingleProducts, false},
                    workspace.plans);
  const HostRowConverter rows;
  for (int row = 0; row < engine.frameHeight; ++row) {
    if (input != nullptr) rows.ToRgb(*input, row, engine.frameWidth, current);
    blend.BlendRow(row);
    rows.ToHost(current, row, engine.frameWidth, output.pixels, output.rowBytes);
  }
  // The running composite becomes a whole copy of an image that is not
  // used again before it is overwritten: handing over the buffer is the
  // same copy without moving a byte.
  engine.accumulator.SwapBuffers(current);
  // Playback runs in order: whatever a trail pass held is given back.
  engine.ReleaseTrailBuffers();
}

// The blends of the trail, oldest first, into buffers PrepareTrailBlends
// made. Returns whether the output frame was written along the way.
bool TrailPass(EngineState& engine, BlendWorkspace& workspace, const FrameCallbacks& callbacks,
               const HostOutput* output) {
  bool outputWritten = false;
  const HostRowConverter rows;
  for (int k = engine.trailCount; k >= 0; --k) {
    float intensity = 0, zoomIntensity = 0, centerXFixed = 0, centerYFixed = 0;
    callbacks.getFrameParameters(callbacks.userData, -k, &intensity, &zoomIntensity, &centerXFixed,
                                 &centerYFixed);
    const BlendValues values =
        DeriveBlendValues(intensity, zoomIntensity, centerXFixed, centerYFixed);
    engine.trailWeight = values.trailWeight;
    engine.zoomFactor = values.zoomFactor;
    engine.zoomCenterX = values.zoomCenterX;
    engine.zoomCenterY = values.zoomCenterY;

    // A shared trail frame is left as it is for the slots still to blend it;
    // its blend goes to a buffer of its own.
    const TIppiImage* shared = engine.SharesPixels(k) ? engine.HeldPixels(k) : nullptr;
    TIppiImage& trailFrame = engine.BlendTarget(k);
    // The current frame's blend is the result: each row goes out as it is done.
    const bool writesOutput = k == 0 && output != nullptr;
    ZoomedBlend blend(trailFrame, engine.accumulator, engine.frameWidth, engine.frameHeight, values,
                      BlendOptions{BlendPrecision::Double, true}, workspace.plans);
    for (int row = 0; row < engine.frameHeight; ++row) {
      if (shared != nullptr) {
        blend.BlendRowFrom(*shared, row);
      } else {
        blend.BlendRow(row);
      }
      if (writesOutput) rows.ToHost(trailFrame, row, engine.frameWidth, output->pixels, output->rowBytes);
    }
    outputWritten = outputWritten || writesOutput;
    engine.accumulator.SwapBuffers(trailFrame);
    workspace.KeepFrameSized(engine, trailFrame);
  }
  engine.EndSharing(engine.trailCount);
  engine.RotateAfterTrailPass(engine.trailCount);
  return outputWritten;
}

// Each self-blend reads the running composite as both its target and its
// source, so it is written into slot 0's buffer, which the trail pass left
// of frame size, and the two buffers then trade places: the composite is
// never copied.
void SelfBlendPass(EngineState& engine, BlendWorkspace& workspace) {
  const BlendValues values = StoredBlendValues(engine);
  for (int repetition = 0; repetition <= engine.trailCount; ++repetition) {
    TIppiImage& result = *engine.frameStore[0];
    ZoomedBlend blend(result, engine.accumulator, engine.frameWidth, engine.frameHeight, values,
                      BlendOptions{BlendPrecision::Double, false}, workspace.plans);
    for (int row = 0; row < engine.frameHeight; ++row) blend.BlendRowFrom(engine.accumulator, row);
    engine.accumulator.SwapBuffers(result);
  }
}

int ProcessFrame(const void* inPixels, void* outPixels, int inRowBytes, int outRowBytes,
                 const FrameCallbacks& callbacks, const FrameIndex& index) {
  EngineState& engine = Engine();
  const HostFrameView input{inPixels, inRowBytes};

  // A frame that follows the previous one, unless frame 1 restarts the
  // composite from the whole input, reads its input during the blend.
  const bool feedback = engine.trailStep == -1.0f &&
                        static_cast<std::int64_t>(index.currentFrame) ==
                            static_cast<std::int64_t>(engine.previousFrame) + 1;
  const bool restart = index.currentFrame == 1;
  const bool fusedIntake = feedback && !restart;
  // Memory may have grown scarcer since the parameters were set.
  if (!feedback) {
    RequireTrailMemory(engine, engine.trailCount, engine.frameWidth, engine.frameHeight);
  }

  // Everything the frame needs is made first; the running composite, the
  // counters and the output are written only once nothing can fail.
  // Intake straight into slot 0, which the frame overwrites whole.
  engine.MarkSlotBlack(0, engine.frameWidth, engine.frameHeight, true);
  TIppiImage& current = engine.SlotForOverwrite(0);
  if (!fusedIntake) HostToRgb(input, engine.frameWidth, engine.frameHeight, current);
  for (int k = 0; k <= engine.trailCount; ++k) {
    engine.trailOffsets[k] = TruncToInt32(static_cast<double>(k) * engine.trailStep);
  }
  FetchCurrentTime(callbacks);
  if (!feedback) {
    FetchTrailFrames(engine, callbacks, index);
    engine.PrepareTrailBlends(engine.trailCount);
  }
  BlendWorkspace workspace(engine);
  // A composite of another size is replaced when it restarts, or when a
  // trail pass hands its buffer around.
  if (restart || (!feedback && engine.trailCount >= 0)) workspace.PrepareSpare(engine);

  // From here on nothing allocates.
  if (restart) workspace.RestartComposite(engine, current);
  const HostOutput output{outPixels, outRowBytes};
  bool outputWritten = false;
  if (feedback) {
    FeedbackPass(engine, workspace, output, fusedIntake ? &input : nullptr);
    outputWritten = true;
  } else if (engine.trailStep == 0.0f) {
    TrailPass(engine, workspace, callbacks, nullptr);
    SelfBlendPass(engine, workspace);
  } else {
    outputWritten = TrailPass(engine, workspace, callbacks, &output);
  }

  // The running composite now holds the result.
  if (!outputWritten) {
    RgbToHost(engine.accumulator, engine.frameWidth, engine.frameHeight, outPixels, outRowBytes);
  }
  FinishHostWrites();
  engine.currentFrame = index.currentFrame;
  engine.frameCount = index.frameCount;
  engine.previousFrame = index.currentFrame;
  return 0;
}

}  // namespace

}  // namespace drelix

extern "C" int Filter_ProcessFrame(const void* inPixels, void* outPixels, int inRowBytes,
                                   int outRowBytes, int width, int height,
                                   GetSourceFrameFunc getSourceFrame,
                                   ReleaseSourceFrameFunc releaseSourceFrame,
                                   GetFrameParametersFunc getFrameParameters, void* userData,
                                   int currentFrame, int frameCount) {
  const drelix::EngineCallScope scope;
  if (!scope.Entered()) return drelix::Refuse(EBUSY);
  drelix::EngineState& engine = drelix::Engine();
  if (!engine.started || !engine.configured) return drelix::Refuse(EINVAL);
  if (width != engine.frameWidth || height != engine.frameHeight) return drelix::Refuse(EINVAL);
  if (inPixels == nullptr || outPixels == nullptr || getSourceFrame == nullptr ||
      releaseSourceFrame == nullptr || getFrameParameters == nullptr) {
    return drelix::Refuse(EINVAL);
  }
  try {
    const drelix::FrameCallbacks callbacks{getSourceFrame, releaseSourceFrame, getFrameParameters,
                                           userData};
    return drelix::ProcessFrame(inPixels, outPixels, inRowBytes, outRowBytes, callbacks,
                                drelix::FrameIndex{currentFrame, frameCount});
  } catch (...) {
    // Only the slots (and the trail offsets, which every frame sets anew)
    // were written: the shares end, the trail buffers go back, and no frame
    // is composited until the next successful Filter_SetParameters.
    engine.AbandonFrame();
    engine.configured = false;
    return drelix::RefuseForCurrentException();
  }
}
