// The engine's process-wide state: the frame store, the running composite and
// the trail values, shared by every instance of the effect.
//
// The frame store's rules.
//
// Slots. While a frame is composited, slot 0 holds the current frame and
// slot k (1 to trailCount) trail frame k. Each slot is in one of three states:
//  - marked black (pendingBlack): it stands for width x height zero pixels.
//    Its buffer, if it has one, may be of any size and hold anything; it is
//    made black only when the slot is asked for (Slot), or handed over
//    unread to a caller that writes every pixel (SlotForOverwrite). The
//    trail slots of in-order playback are all marked black and hold no
//    buffer.
//  - shared (sharesPixelsOf[k] = j, j < k): it holds no buffer and stands for
//    slot j's pixels, which are byte for byte the frame it was fetched as.
//    Only the fetches of a trail pass make shares; the pass ends them all
//    before it returns (EndSharing), and so does a frame that fails
//    (AbandonFrame).
//  - its own: its buffer holds its pixels.
//
// A frame in two phases. Everything a frame needs is allocated before the
// first write to what outlives the call (the running composite, the frame
// counters, the host's output): slot 0 takes the input, slots 1..trailCount
// the trail fetches, then PrepareTrailBlends makes every buffer the blends
// write into, and the compositor the plan storage and any spare it needs.
// From the first blend on nothing allocates, so nothing fails. A frame that
// runs out of memory therefore leaves the composite and the counters as
// they were; AbandonFrame ends its shares and gives back the trail buffers,
// and the next Filter_SetParameters marks the slots black again.
//
// Who writes what during the blends. A blend reads the running composite,
// and for a shared slot the slot it shares, and writes only its target:
// the slot's own buffer, or blendOutput for a shared slot (BlendTarget).
// The target and the composite then trade buffers, so buffers move between
// the slots, blendOutput and the composite. All are of frame size but one:
// a composite left at another size by an earlier render, which the blend
// that reads it hands to its target's place; a trail pass trades it there
// for a frame-size spare, so the slots and blendOutput keep frame-size
// buffers only. The self-blends of a first render write slot 0's buffer and
// trade it with the composite the same way.
//
// What a frame leaves. The composite holds the result. After a trail pass
// the slots are renamed so that slot k holds trail frame k's blend
// (RotateAfterTrailPass), but the blends of shared slots are not kept: those
// slots are black again before the renaming, so after it the slot above each
// of them is black, and the highest of those keeps blendOutput's buffer for
// reuse (slot 0 when slot trailCount shared). After a frame in order the
// trail slots have given back their buffers and are black at the size they
// were.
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

  // The slots; what each holds follows the rules above.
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

  struct PendingBlack {
    bool pending = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  // Which slots are marked black, and at what size.
  std::array<PendingBlack, kFrameStoreSlots> pendingBlack{};
  // For a shared slot, the slot whose buffer it reads; -1 for any other.
  std::array<std::int8_t, kFrameStoreSlots> sharesPixelsOf = NoSharedSlots();
  // Where the blend of a shared slot is written, since the pixels it starts
  // from are not that slot's alone.
  TIppiImage blendOutput{Rgb8};

  // True between Filter_InitPlugin and Filter_FinalizePlugin.
  bool started = false;
  // True while the last Filter_SetParameters succeeded and no frame has
  // failed since: frames are only composited into slots it prepared.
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

  // Slot k's own buffer holding its pixels, to read and write: a slot marked
  // black is made black now, which may allocate.
  TIppiImage& Slot(int k);
  // Slot k's own buffer at its marked size, for a caller that then writes
  // every pixel: a kept buffer of that size comes as it is, uncleared; only
  // a missing one is allocated.
  TIppiImage& SlotForOverwrite(int k);
  // The frame-size pixels slot k stands for, to read: a shared slot's come
  // from the slot it shares. Null while the slot is marked black or holds
  // another size. Never allocates.
  const TIppiImage* HeldPixels(int k) const;

  // Slot k takes the pixels of slot `other` (k > other) and gives back its own buffer.
  void SharePixels(int k, int other);
  bool SharesPixels(int k) const { return sharesPixelsOf[k] >= 0; }

  // Makes every buffer the blends of a trail pass over slots 0..n write
  // into: each slot marked black gets its black buffer, and blendOutput a
  // frame-size one when any slot shares. Slot 0 must already hold the
  // current frame. After it the blends allocate nothing.
  void PrepareTrailBlends(int n);
  // Where the blend of slot k is written once the blends are prepared: the
  // slot's own buffer, or blendOutput for a shared slot. Never allocates.
  TIppiImage& BlendTarget(int k);
  // Ends the shares among slots 1..n after their blends: each shared slot is
  // black again, and the highest keeps blendOutput's buffer for reuse.
  void EndSharing(int n);

  // Gives back the buffers of the trail slots 1..100 and blendOutput; each
  // slot becomes black at its size. In-order playback needs none of them.
  void ReleaseTrailBuffers();
  // Renames the slots 0..n after a trail pass so slot k again holds trail
  // frame k's blend: each blend hands its buffer to the running composite
  // and takes the composite's old one, which held the blend of frame k + 1.
  void RotateAfterTrailPass(int n);
  // After a frame that failed: the shares end and the trail buffers are
  // given back, since memory is what frames fail for. Allocates nothing.
  void AbandonFrame();

  // Whether the image holds a buffer of the current frame size.
  bool HoldsFrameSize(const TIppiImage& image) const;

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
