/*
 * Keeps each frame-store slot in one of its three states: marked black, sharing another slot's
 * pixels, or holding its own buffer. A black slot is cleared only when it is asked for, a shared
 * slot always points at a slot that does not share, and buffers move between the slots,
 * blendOutput and the composite by swapping. PrepareTrailBlends, BlendTarget, EndSharing and
 * RotateAfterTrailPass serve the steps of a trail pass, and AbandonFrame serves a frame that
 * fails. The one EngineState of the process lives here, reached through Engine().
 */
#include "EngineState.h"

#include <cstring>

namespace drelix {

namespace {
// Layout, size, region and row stride must all match, so a buffer of any other shape counts as
// none.
bool HasBuffer(const TIppiImage& image, std::int32_t width, std::int32_t height) {
  return image.data != nullptr && image.layout == Rgb8 && image.width == width &&
         image.height == height && image.roiSize.width == width &&
         image.roiSize.height == height && image.step == RowStride(width, Rgb8);
}

// A buffer of frame size for a caller that writes every pixel: one of that
// size is kept as it is.
void MakeFrameSized(TIppiImage& image, std::int32_t width, std::int32_t height) {
  if (HasBuffer(image, width, height)) return;
  image.FreeData();
  image.layout = Rgb8;
  image.Allocate(width, height);
}
}  // namespace

// Marking black also ends any share, and the size is kept so that Slot can build the black pixels
// later.
void EngineState::MarkSlotBlack(int k, std::int32_t width, std::int32_t height, bool keepBuffer) {
  pendingBlack[k] = PendingBlack{true, width, height};
  sharesPixelsOf[k] = -1;
  if (!keepBuffer) frameStore[k]->FreeData();
}

TIppiImage& EngineState::Slot(int k) {
  TIppiImage& image = *frameStore[k];
  // A buffer already of the marked size is zeroed in place; any other is replaced by one allocated
  // at that size.
  if (pendingBlack[k].pending) {
    if (HasBuffer(image, pendingBlack[k].width, pendingBlack[k].height)) {
      std::memset(image.data, 0, image.BufferSize());
    } else {
      image.layout = Rgb8;
      image.Allocate(pendingBlack[k].width, pendingBlack[k].height);
    }
    pendingBlack[k].pending = false;
  }
  return image;
}

TIppiImage& EngineState::SlotForOverwrite(int k) {
  TIppiImage& image = *frameStore[k];
  if (pendingBlack[k].pending && HasBuffer(image, pendingBlack[k].width, pendingBlack[k].height)) {
    // Row tails are never written, so they are still zero.
    pendingBlack[k].pending = false;
    return image;
  }
  return Slot(k);
}

// A shared slot answers with the slot it shares, with no check of that slot's state.
const TIppiImage* EngineState::HeldPixels(int k) const {
  if (SharesPixels(k)) return frameStore[sharesPixelsOf[k]];
  const TIppiImage* image = frameStore[k];
  if (pendingBlack[k].pending || image == nullptr || !HasBuffer(*image, frameWidth, frameHeight)) {
    return nullptr;
  }
  return image;
}

void EngineState::SharePixels(int k, int other) {
  // One hop is enough, since the slot shared is itself never a sharer: if slot 2 shares slot 1 and
  // slot 3 is asked to share slot 2, slot 3 records 1.
  sharesPixelsOf[k] = static_cast<std::int8_t>(SharesPixels(other) ? sharesPixelsOf[other] : other);
  pendingBlack[k].pending = false;
  frameStore[k]->FreeData();
}

void EngineState::PrepareTrailBlends(int n) {
  bool anyShared = false;
  for (int k = 1; k <= n && k < kFrameStoreSlots; ++k) {
    if (SharesPixels(k)) {
      anyShared = true;
    } else {
      // Clearing black slots here, before any blend, is what lets the blends run without
      // allocating.
      Slot(k);
    }
  }
  if (anyShared) MakeFrameSized(blendOutput, frameWidth, frameHeight);
}

TIppiImage& EngineState::BlendTarget(int k) {
  return SharesPixels(k) ? blendOutput : *frameStore[k];
}

void EngineState::EndSharing(int n) {
  bool parked = false;
  // Walking down from n, the first shared slot found is the highest; only it takes blendOutput's
  // buffer. With n = 5 and slots 4 and 2 shared, slot 4 keeps that buffer and slot 2 stays black
  // with none.
  for (int k = n; k >= 1; --k) {
    if (!SharesPixels(k)) continue;
    MarkSlotBlack(k, frameWidth, frameHeight, true);
    if (!parked) frameStore[k]->SwapBuffers(blendOutput);
    parked = true;
  }
  blendOutput.FreeData();
}

void EngineState::ReleaseTrailBuffers() {
  blendOutput.FreeData();
  sharesPixelsOf = NoSharedSlots();
  for (int k = 1; k < kFrameStoreSlots; ++k) {
    TIppiImage* slot = frameStore[k];
    if (slot == nullptr || slot->data == nullptr) continue;
    // A slot already marked black keeps the size it was marked at: the
    // buffer it held may be of a size set before the current one.
    if (pendingBlack[k].pending) {
      slot->FreeData();
    } else {
      MarkSlotBlack(k, slot->width, slot->height, false);
    }
  }
}

void EngineState::AbandonFrame() {
  for (int k = 1; k < kFrameStoreSlots; ++k) {
    // Shared slots hold no buffer, so they are marked black here at frame size; the loop that
    // follows skips slots without data.
    if (SharesPixels(k)) MarkSlotBlack(k, frameWidth, frameHeight, false);
  }
  ReleaseTrailBuffers();
}

bool EngineState::HoldsFrameSize(const TIppiImage& image) const {
  return HasBuffer(image, frameWidth, frameHeight);
}

void EngineState::RotateAfterTrailPass(int n) {
  if (n <= 0) return;
  TIppiImage* const last = frameStore[n];
  const PendingBlack lastPending = pendingBlack[n];
  // With n = 3 the old slots 0, 1, 2, 3 become slots 1, 2, 3, 0, with their black marks moving
  // along; sharesPixelsOf is not moved.
  for (int k = n; k >= 1; --k) {
    frameStore[k] = frameStore[k - 1];
    pendingBlack[k] = pendingBlack[k - 1];
  }
  frameStore[0] = last;
  pendingBlack[0] = lastPending;
}

std::uint64_t EngineState::TrailBytesToAllocate(int trailCount, std::int32_t width,
                                                std::int32_t height) const {
  const std::uint64_t frameBytes =
      static_cast<std::uint64_t>(RowStride(width, Rgb8)) * static_cast<std::uint64_t>(height);
  // A frame's bytes are counted once for the composite and once for each slot from 0 to trailCount
  // that lacks a matching buffer, whatever its black mark.
  std::uint64_t frames = HasBuffer(accumulator, width, height) ? 0 : 1;
  for (int k = 0; k <= trailCount && k < kFrameStoreSlots; ++k) {
    if (frameStore[k] == nullptr || !HasBuffer(*frameStore[k], width, height)) ++frames;
  }
  return frames * frameBytes;
}

void EngineState::DeleteFrameStore() {
  for (int k = 0; k < kFrameStoreSlots; ++k) {
    delete frameStore[k];
    frameStore[k] = nullptr;
    pendingBlack[k] = PendingBlack{};
  }
  sharesPixelsOf = NoSharedSlots();
  blendOutput.FreeData();
}

void EngineState::ResetToLoaded() {
  DeleteFrameStore();
  TIppiImage unloaded(Rgb8);
  // The composite trades its buffer for that of a fresh empty image, so it is left holding no
  // pixels.
  accumulator.SwapBuffers(unloaded);
  trailWeight = zoomFactor = zoomCenterX = zoomCenterY = 0;
  trailCount = 0;
  trailStep = 0;
  nextTrailStep = 0;
  trailOffsets.fill(0);
  currentFrame = previousFrame = frameCount = 0;
  frameWidth = frameHeight = 0;
  started = false;
  configured = false;
  callRunning = false;
  lastTrailFit = TrailFit{};
}

namespace {
// Constructed by the library's static initialisation, before any export runs.
EngineState processState;
}  // namespace

EngineState& Engine() { return processState; }

}  // namespace drelix
