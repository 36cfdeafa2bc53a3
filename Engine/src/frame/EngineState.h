// The engine's process-wide state: the frame store, the running composite and
// the trail values, shared by every instance of the effect.
#pragma once

#include <array>
#include <cstdint>

#include "IppiImage.h"

namespace drelix {

constexpr int kFrameStoreSlots = 101;

struct EngineState {
  static std::array<std::int8_t, kFrameStoreSlots> NoSharedSlots() {
    std::array<std::int8_t, kFrameStoreSlots> none{};
    none.fill(-1);
    return none;
  }

  // Slot 0: the current frame, then the result; slot k: trail frame k.
  std::array<TIppiImage*, kFrameStoreSlots> frameStore{};
  // The running composite, source of the zoomed term of every blend.
  TIppiImage accumulator{Rgb8};

  float trailWeight = 0;
  float zoomFactor = 0;
  float zoomCenterX = 0;
  float zoomCenterY = 0;
  std::int32_t trailCount = 0;
  float trailStep = 0;
  std::int8_t nextTrailStep = 0;
  std::array<std::int32_t, kFrameStoreSlots> trailOffsets{};
  std::int32_t currentFrame = 0;
  std::int32_t previousFrame = 0;
  std::int32_t frameCount = 0;
  std::int32_t frameWidth = 0;
  std::int32_t frameHeight = 0;

  // A slot marked black holds width x height zero pixels by definition; its
  // buffer is only made when a trail pass needs it, so in-order playback
  // keeps no trail buffers at all.
  struct PendingBlack {
    bool pending = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  std::array<PendingBlack, kFrameStoreSlots> pendingBlack{};

  // Slot k holds no buffer of its own and reads slot sharesPixelsOf[k]'s
  // when that is not -1: a trail frame byte-identical to the frame in the
  // slot before it is not stored again. Only a trail pass makes slots share, and
  // it ends every share before it returns.
  std::array<std::int8_t, kFrameStoreSlots> sharesPixelsOf = NoSharedSlots();
  // Where the blend of a shared slot is written, since the pixels it starts
  // from are not that slot's alone.
  TIppiImage blendOutput{Rgb8};

  // True between Filter_InitPlugin and Filter_FinalizePlugin.
  bool started = false;
  // True while the last Filter_SetParameters succeeded: frames are only
  // composited into images that were completely prepared.
  bool configured = false;
  // True while an exported call runs.
  bool callRunning = false;

  // The last frame size and trail length found to fit in memory, so that
  // parameters that stay the same are not judged again on every frame.
  struct TrailFit {
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::int32_t trailCount = -1;
  } lastTrailFit;

  // Marks slot k black at width x height. Its buffer is kept for reuse when
  // keepBuffer is set, else given back.
  void MarkSlotBlack(int k, std::int32_t width, std::int32_t height, bool keepBuffer);
  // Slot k with its pixels: a slot marked black is made black now.
  TIppiImage& Slot(int k);
  // Slot k at its marked size for a caller that writes every pixel: a kept
  // buffer of the right size is handed over without clearing it.
  TIppiImage& SlotForOverwrite(int k);

  // Frame-size pixels that slot k holds, through a share; null while the
  // slot is marked black or holds another size.
  const TIppiImage* HeldPixels(int k) const;
  // Slot k takes the pixels of slot `other` (k > other) and gives back its own buffer.
  void SharePixels(int k, int other);
  bool SharesPixels(int k) const { return sharesPixelsOf[k] >= 0; }
  // Slot k with its own frame-size buffer, whose pixels the caller writes
  // whole before reading any.
  TIppiImage& WorkBuffer(int k);
  // blendOutput at frame size, its pixels for the caller to write whole.
  TIppiImage& BlendOutput();
  // Ends the shares among slots 1..n after their blends: each shared slot is
  // black again, and the highest keeps blendOutput's buffer for reuse.
  void EndSharing(int n);

  // Gives back the buffers of the trail slots 1..100; each becomes black at
  // its size. In-order playback needs none of them.
  void ReleaseTrailBuffers();
  // Renames the slots 0..n after a trail pass so slot k again holds trail
  // frame k's blend: each blend hands its buffer to the running composite
  // and takes the composite's old one, which held the blend of frame k + 1.
  void RotateAfterTrailPass(int n);

  // Bytes that a trail pass over slots 0..trailCount at width x height must
  // still allocate: the slots and the composite that hold no such buffer yet.
  std::uint64_t TrailBytesToAllocate(int trailCount, std::int32_t width, std::int32_t height) const;

  // Deletes the frame store's images and clears the slots.
  void DeleteFrameStore();
  // Back to the state right after the library was loaded.
  void ResetToLoaded();
};

// The one state of this process.
EngineState& Engine();

}  // namespace drelix
