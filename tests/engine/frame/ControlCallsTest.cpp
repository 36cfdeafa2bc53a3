/*
 * Drives Filter_InitPlugin, Filter_SetParameters and Filter_FinalizePlugin on an engine reset to
 * its just-loaded state, and checks the process-wide state behind Engine(). That state covers
 * trail step and count, the frame-store slots, the composite accumulator and the configured flag.
 * SetParameters is refused before InitPlugin and after FinalizePlugin. A refused SetParameters
 * clears configured until a later call succeeds.
 */
#include <cstring>

#include "EngineFixture.h"
#include "TamsorDrelixLiteLib.h"

namespace drelix::testing {
namespace {

// True only when slot k has exactly this size, Rgb8 layout and all bytes zero.
bool SlotIsBlackAt(int k, int width, int height) {
  TIppiImage& slot = Engine().Slot(k);
  if (slot.width != width || slot.height != height || slot.layout != Rgb8) return false;
  for (std::size_t i = 0; i < slot.BufferSize(); ++i) {
    if (slot.data[i] != 0) return false;
  }
  return true;
}

using ControlCalls = FreshEngine;

// The same SetParameters call yields trailStep 0 after the first InitPlugin since load, and −1
// after a second InitPlugin.
TEST_F(ControlCalls, TrailStepIsZeroOnlyForTheFirstCallAfterLoad) {
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_EQ(Filter_SetParameters(4, 4, 0, 0.5f, 0, 0, 0), 0);
  EXPECT_EQ(Engine().trailStep, 0.0f);
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_EQ(Filter_SetParameters(4, 4, 0, 0.5f, 0, 0, 0), 0);
  EXPECT_EQ(Engine().trailStep, -1.0f);
}

TEST_F(ControlCalls, SlotsUpToTheTrailCountAreBlackAtTheFrameSize) {
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_EQ(Filter_SetParameters(6, 5, 123, 0.8f, 0, 0, 0), 0);
  EXPECT_EQ(Engine().trailCount, 46);
  // Slots 0 through trailCount, 47 in all, are made black. Slot 47 is left unsized.
  for (int k = 0; k <= 46; ++k) ASSERT_TRUE(SlotIsBlackAt(k, 6, 5)) << k;
  EXPECT_EQ(Engine().frameStore[47]->width, 0);
  EXPECT_EQ(Engine().accumulator.width, 6);
  EXPECT_EQ(Engine().frameWidth, 6);
  EXPECT_EQ(Engine().frameHeight, 5);

  // Lowering the trail leaves the slots above it as they were.
  Engine().Slot(30).data[0] = 77;
  // Slot 21, the new top, takes width 7, while slot 30 keeps its width 6 and the byte written into
  // it.
  ASSERT_EQ(Filter_SetParameters(7, 5, -999, 0.5f, 0, 0, 0), 0);
  EXPECT_EQ(Engine().trailCount, 21);
  EXPECT_TRUE(SlotIsBlackAt(21, 7, 5));
  EXPECT_EQ(Engine().Slot(30).width, 6);
  EXPECT_EQ(Engine().Slot(30).data[0], 77);
}

TEST_F(ControlCalls, CompositeKeepsItsSizeOnceAFrameWasAccepted) {
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  // A nonzero currentFrame makes SetParameters leave the accumulator's 4×4 size and contents
  // alone, while slot 0 still takes the new 8×2 size.
  Engine().currentFrame = 3;  // as after an accepted frame 3
  Engine().accumulator.Allocate(4, 4);
  Engine().accumulator.data[0] = 5;
  ASSERT_EQ(Filter_SetParameters(8, 2, 0, 0.5f, 0, 0, 0), 0);
  EXPECT_EQ(Engine().accumulator.width, 4);
  EXPECT_EQ(Engine().accumulator.data[0], 5);
  EXPECT_TRUE(SlotIsBlackAt(0, 8, 2));
}

TEST_F(ControlCalls, IntensityAboveRangeTouchesNoSlotButSizesTheComposite) {
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_EQ(Filter_SetParameters(3, 3, 0, 2.0f, 0, 0, 0), 0);
  // Intensity 2.0 gives a negative trail count, so no slot is sized and no black is queued, yet
  // the accumulator still gets the frame size.
  EXPECT_EQ(Engine().trailCount, -35);
  EXPECT_EQ(Engine().frameStore[0]->width, 0);
  EXPECT_FALSE(Engine().pendingBlack[0].pending);
  EXPECT_EQ(Engine().accumulator.width, 3);
}

TEST_F(ControlCalls, CallsOutsideTheLifecycleAreRefusedAndTouchNothing) {
  EXPECT_EQ(Filter_FinalizePlugin(), 0);  // before any start: nothing to delete
  EXPECT_EQ(Filter_SetParameters(4, 4, 0, 0.5f, 0, 0, 0), -1);
  EXPECT_EQ(Engine().nextTrailStep, 0);
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_NE(Engine().frameStore[100], nullptr);
  EXPECT_EQ(Filter_FinalizePlugin(), 0);
  for (const TIppiImage* slot : Engine().frameStore) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(Filter_FinalizePlugin(), 0);  // a second one deletes nothing
  EXPECT_EQ(Filter_SetParameters(4, 4, 0, 0.5f, 0, 0, 0), -1);
}

TEST_F(ControlCalls, RefusedSizeLeavesFramesRefusedUntilTheNextSuccess) {
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_EQ(Filter_SetParameters(4, 4, 0, 0.5f, 0, 0, 0), 0);
  // Negative sizes, a 60000×60000 frame and an INT32_MAX width are each refused, and each refusal
  // clears configured while the last accepted frameWidth stays.
  for (const auto& size : {std::pair{-1, 4}, {4, -1}, {60000, 60000}, {INT32_MAX, 1}}) {
    EXPECT_EQ(Filter_SetParameters(size.first, size.second, 0, 0.5f, 0, 0, 0), -1);
    EXPECT_FALSE(Engine().configured);
  }
  EXPECT_EQ(Engine().frameWidth, 4);
  ASSERT_EQ(Filter_SetParameters(4, 4, 0, 0.5f, 0, 0, 0), 0);
  EXPECT_TRUE(Engine().configured);
}

TEST_F(ControlCalls, TrailThatCannotBeHeldInMemoryIsRefused) {
  // 101 frames of 2 GB each: more than any machine here holds, so the call
  // says no instead of letting a trail pass run out of memory halfway.
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  // One 46000×15000 Rgb8 frame takes about 2.07 GB, and 101 of them about 209 GB.
  EXPECT_EQ(Filter_SetParameters(46000, 15000, 0, 1.0f, 0, 0, 0), -1);
  EXPECT_FALSE(Engine().configured);
  // A short trail of the same frames could be held.
  EXPECT_EQ(Filter_SetParameters(46000, 15000, 0, 0.0f, 0, 0, 0), 0);
}

// A second InitPlugin resets currentFrame to 0 and puts slot 100 back to width 0.
TEST_F(ControlCalls, SecondStartReplacesTheFrameStore) {
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_EQ(Filter_SetParameters(4, 4, 0, 1.0f, 0, 0, 0), 0);
  Engine().Slot(100);
  Engine().currentFrame = 9;
  ASSERT_EQ(Filter_InitPlugin(0), 0);  // the sanitizer build sees a leak here if images stay
  EXPECT_EQ(Engine().currentFrame, 0);
  EXPECT_EQ(Engine().frameStore[100]->width, 0);
}

}  // namespace
}  // namespace drelix::testing
