/*
 * Drives the engine's frame processing on a 5×4 picture through a fake host and checks the
 * callbacks it makes, in which order and at which offsets, as well as the output bytes and the
 * state it keeps. Each test starts from a fresh engine with the plug-in initialised. Render sets
 * the parameters, clears the call log and processes one frame, so its result holds that frame's
 * calls only. The first render, an in-order frame and a jump or repeat take different passes, and
 * the tests tell them apart by the callbacks recorded. A fetch that fails gets no release, and a
 * release is missing nowhere else.
 */
#include <cstring>

#include "EngineFixture.h"
#include "FakeFrameHost.h"
#include "TamsorDrelixLiteLib.h"

namespace drelix::testing {
namespace {

using Kind = CallRecord::Kind;

// An intensity whose trail is n frames long (found by the derivation).
float IntensityForTrailCount(int n) {
  // Only 0, 3 and 4 are checked by TrailLengthsUsedByTheseTests; any other count falls back to
  // 0.8, which gives a long trail (46 frames in the repeated-trail tests).
  switch (n) {
    case 0: return 0.0f;
    case 3: return 0.004f;
    case 4: return 0.02f;
    default: return 0.8f;
  }
}

class ProcessFrame : public FreshEngine {
 protected:
  static constexpr int kWidth = 5;
  static constexpr int kHeight = 4;

  void SetUp() override {
    FreshEngine::SetUp();
    ASSERT_EQ(Filter_InitPlugin(0), 0);
    source = HostFrame(kWidth, kHeight, 12);
    source.FillRandom(3);
    // The offset is ignored, so every fetch returns the same picture and the recorded offsets are
    // the only thing that tells fetches apart.
    host.sourceFrame = [this](int) { return &source; };
  }

  void Configure(float intensity) {
    // The centre is in 16.16 fixed point: 2.5 × 65536 and 1.5 × 65536 put it at pixel (2.5, 1.5),
    // the middle of the 5×4 frame.
    ASSERT_EQ(Filter_SetParameters(kWidth, kHeight, 0, intensity, 0.5f, 2.5f * 65536, 1.5f * 65536), 0);
  }

  // Renders one frame and returns the calls it made.
  std::vector<CallRecord> Render(int frame, int frameCount, float intensity) {
    Configure(intensity);
    // Cleared after Configure so that the returned log holds only this frame's callbacks.
    host.calls.clear();
    HostFrame in(kWidth, kHeight, 4);
    in.FillRandom(static_cast<std::uint32_t>(frame) + 100u);
    HostFrame out(kWidth, kHeight);
    EXPECT_EQ(ProcessWith(host, in, out, frame, frameCount), 0);
    return host.calls;
  }

  HostFrame source;
  FakeFrameHost host;
};

TEST_F(ProcessFrame, TrailLengthsUsedByTheseTests) {
  for (const int n : {0, 3, 4}) {
    Configure(IntensityForTrailCount(n));
    EXPECT_EQ(Engine().trailCount, n);
  }
}

TEST_F(ProcessFrame, FirstRenderFetchesTheCurrentFrameForEveryTrailSlotThenSelfBlends) {
  // With a trail of 3 the first render makes four fetches at offset 0, one for the current time
  // and one per trail slot. Parameters are then read from the oldest slot, -3, up to 0.
  const auto calls = Render(10, 100, IntensityForTrailCount(3));
  const std::vector<CallRecord> expected = {
      {Kind::GetSource, 0}, {Kind::Release, 0}, {Kind::GetSource, 0}, {Kind::Release, 0},
      {Kind::GetSource, 0}, {Kind::Release, 0}, {Kind::GetSource, 0}, {Kind::Release, 0},
      {Kind::GetParams, -3}, {Kind::GetParams, -2}, {Kind::GetParams, -1}, {Kind::GetParams, 0}};
  EXPECT_EQ(calls, expected);
}

TEST_F(ProcessFrame, PassChosenByTheFramesOrder) {
  const float intensity = IntensityForTrailCount(4);
  // Sets the previous frame to 7, so that 8 counts as in order.
  Render(7, 100, intensity);

  // The next frame: one fetch whose pixels are unused, no parameters.
  EXPECT_EQ(Render(8, 100, intensity),
            (std::vector<CallRecord>{{Kind::GetSource, 0}, {Kind::Release, 0}}));

  // A jump back: trail offsets -1..-4 clamped at frame 0; parameters not clamped.
  const auto jump = Render(2, 100, intensity);
  // Worked: trail frames 1, 0, -1 and -2 clamp to frame 0, which is offset -2 from frame 2; the
  // leading 0 is the current-time fetch.
  EXPECT_EQ(OffsetsOf(jump, Kind::GetSource), (std::vector<int>{0, -1, -2, -2, -2}));
  EXPECT_EQ(OffsetsOf(jump, Kind::GetParams), (std::vector<int>{-4, -3, -2, -1, 0}));

  // The same frame again and a step back both take the trail pass.
  EXPECT_EQ(OffsetsOf(Render(2, 100, intensity), Kind::GetParams).size(), 5u);
  // Frame 2 is followed by 1, a step back, which takes the trail pass rather than feedback.
  EXPECT_EQ(OffsetsOf(Render(1, 100, intensity), Kind::GetParams).size(), 5u);
}

TEST_F(ProcessFrame, TrailFetchesAreClampedIntoTheLayersRange) {
  const float intensity = IntensityForTrailCount(3);
  // First render beyond the range: every trail fetch is the last frame.
  EXPECT_EQ(OffsetsOf(Render(105, 100, intensity), Kind::GetSource),
            (std::vector<int>{0, -6, -6, -6}));
  // No frames at all: the lower bound, frame 0, wins.
  EXPECT_EQ(OffsetsOf(Render(50, 0, intensity), Kind::GetSource),
            (std::vector<int>{0, -50, -50, -50}));
  // Extreme frame numbers stay defined.
  Render(INT32_MIN, INT32_MAX, intensity);
  // Render's own EXPECT checks that these return 0 when the frame arithmetic sits at the int
  // limits.
  Render(INT32_MAX, INT32_MIN, intensity);
}

TEST_F(ProcessFrame, FailedFetchGetsNoReleaseEmptyFetchGetsOne) {
  const float intensity = IntensityForTrailCount(3);
  Render(20, 100, intensity);
  // The jump from 20 to 30 takes the trail pass. The fetch at -1 fails and gets no release; the
  // one at -2 succeeds without pixels and is still released.
  host.failingFetches = {-1};
  host.sourceFrame = [this](int offset) -> const HostFrame* { return offset == -2 ? nullptr : &source; };
  const auto calls = Render(30, 100, intensity);
  const std::vector<CallRecord> expected = {
      {Kind::GetSource, 0},  {Kind::Release, 0}, {Kind::GetSource, -1}, {Kind::GetSource, -2},
      {Kind::Release, 0},    {Kind::GetSource, -3}, {Kind::Release, 0}, {Kind::GetParams, -3},
      {Kind::GetParams, -2}, {Kind::GetParams, -1}, {Kind::GetParams, 0}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(host.outstandingFrames, 0);
}

TEST_F(ProcessFrame, ZeroIntensityGivesTheInputInEveryPass) {
  host.params = [](int) { return FrameParams{0.0f, 0.7f, 65536.0f, 65536.0f}; };
  // Covers the first render, an in-order frame, a jump, a repeat and frame 1, all at zero
  // intensity.
  for (const int frame : {4, 5, 9, 9, 1}) {
    Configure(0.0f);
    HostFrame in(kWidth, kHeight, 4);
    in.FillRandom(static_cast<std::uint32_t>(frame));
    HostFrame out(kWidth, kHeight);
    ASSERT_EQ(ProcessWith(host, in, out, frame, 100), 0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Byte 0 is alpha and is forced to 255; the three colour bytes must equal the input's.
        EXPECT_EQ(out.Pixel(x, y)[0], 255);
        EXPECT_EQ(std::memcmp(out.Pixel(x, y) + 1, in.Pixel(x, y) + 1, 3), 0);
      }
    }
  }
}

TEST_F(ProcessFrame, FrameOneRestartsTheCompositeFromTheInput) {
  HostFrame in(kWidth, kHeight, 4);
  in.FillRandom(77);
  auto renderAfterHistory = [&](std::uint32_t historySeed) {
    Engine().ResetToLoaded();
    // Both runs start from the same loaded state; the return values are not checked here.
    Filter_InitPlugin(0);
    for (int frame = -3; frame <= 0; ++frame) {
      Configure(0.8f);
      HostFrame history(kWidth, kHeight);
      history.FillRandom(historySeed + static_cast<std::uint32_t>(frame + 3));
      HostFrame out(kWidth, kHeight);
      ProcessWith(host, history, out, frame, 100);
    }
    Configure(0.8f);
    HostFrame out(kWidth, kHeight);
    // The step from 0 to 1 is in order, yet the output must not depend on the history, so frame 1
    // rebuilds the composite from the input alone.
    ProcessWith(host, in, out, 1, 100);
    return out.bytes;
  };
  EXPECT_EQ(renderAfterHistory(1), renderAfterHistory(1000));
}

TEST_F(ProcessFrame, RowsAreAddressedThroughSignedStrides) {
  // The same picture stored top-down, bottom-up (negative stride) and with a
  // stride that is not a multiple of 4 gives the same output.
  HostFrame topDown(kWidth, kHeight, 8);
  topDown.FillRandom(5);
  HostFrame bottomUp(kWidth, kHeight, 8);
  for (int y = 0; y < kHeight; ++y) {
    // Row y goes to row kHeight-1-y. Passing the last row with the stride negated then reads the
    // rows back in top-down order.
    std::memcpy(bottomUp.Pixel(0, kHeight - 1 - y), topDown.Pixel(0, y), kWidth * 4);
  }
  std::vector<std::uint8_t> odd(static_cast<std::size_t>(kWidth * 4 + 6) * kHeight + 8, 0);
  const int oddStride = kWidth * 4 + 6;  // rows start at trunc(r * stride / 4) * 4
  for (int y = 0; y < kHeight; ++y) {
    // Worked with stride 26: rows start at 0, trunc(26/4)×4 = 24, trunc(52/4)×4 = 52 and
    // trunc(78/4)×4 = 76. The last row ends at byte 96, inside the 112-byte buffer.
    std::memcpy(odd.data() + y * oddStride / 4 * 4, topDown.Pixel(0, y), kWidth * 4);
  }

  std::vector<std::vector<std::uint8_t>> outputs;
  for (int variant = 0; variant < 3; ++variant) {
    Engine().ResetToLoaded();
    Filter_InitPlugin(0);
    Configure(0.5f);
    HostFrame out(kWidth, kHeight, 4);
    const void* pixels = variant == 0 ? topDown.bytes.data()
                         : variant == 1 ? bottomUp.Pixel(0, kHeight - 1)
                                        : static_cast<const void*>(odd.data());
    // Each variant pairs its base pointer with its stride: the normal row size, its negation from
    // the last row, or 26.
    const int stride = variant == 0 ? topDown.rowBytes : variant == 1 ? -bottomUp.rowBytes : oddStride;
    ASSERT_EQ(Filter_ProcessFrame(pixels, out.bytes.data(), stride, out.rowBytes, kWidth, kHeight,
                                  FakeFrameHost::GetSourceFrame, FakeFrameHost::ReleaseSourceFrame,
                                  FakeFrameHost::GetFrameParameters, &host, 3, 100),
              0);
    outputs.push_back(out.bytes);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[0], outputs[2]);

  // Output through a negative stride writes rows bottom-up.
  Engine().ResetToLoaded();
  Filter_InitPlugin(0);
  Configure(0.0f);
  // With zero intensity and zero parameters the output's colours are the input's, so only the row
  // order is left to compare.
  host.params = [](int) { return FrameParams{0.0f, 0.0f, 0.0f, 0.0f}; };
  HostFrame flipped(kWidth, kHeight, 4);
  ASSERT_EQ(Filter_ProcessFrame(topDown.bytes.data(), flipped.Pixel(0, kHeight - 1), topDown.rowBytes,
                                -flipped.rowBytes, kWidth, kHeight, FakeFrameHost::GetSourceFrame,
                                FakeFrameHost::ReleaseSourceFrame, FakeFrameHost::GetFrameParameters, &host, 3, 100),
            0);
  // Colour bytes only, since alpha is forced to 255. Top-down row 0 must land in the last row of
  // the flipped output.
  EXPECT_EQ(std::memcmp(flipped.Pixel(0, kHeight - 1) + 1, topDown.Pixel(0, 0) + 1, 3), 0);
}

TEST_F(ProcessFrame, SmallerFetchedFramesAreCopiedWithinTheirOwnSize) {
  // Frames exactly as large as reported: the sanitizer sees any read beyond.
  HostFrame small(2, 3);
  small.FillRandom(9);
  host.sourceFrame = [&](int) { return &small; };
  Render(40, 100, IntensityForTrailCount(4));
  host.overrideReportedSize = true;
  // A negative width and a height far above the real 3 rows.
  host.reportedWidth = -5;
  host.reportedHeight = 99;
  Render(60, 100, IntensityForTrailCount(4));
  EXPECT_EQ(host.outstandingFrames, 0);
}

TEST_F(ProcessFrame, RefusalsChangeNothing) {
  Render(3, 100, 0.5f);
  const int previous = Engine().previousFrame;
  const std::vector<std::uint8_t> composite(Engine().accumulator.data,
                                            Engine().accumulator.data + Engine().accumulator.BufferSize());
  // A width of 6 does not match the 5 set by Configure, so this call is refused.
  HostFrame in(kWidth + 1, kHeight);
  HostFrame out(kWidth + 1, kHeight);
  const auto untouched = out.bytes;
  host.calls.clear();
  EXPECT_EQ(ProcessWith(host, in, out, 4, 50), -1);
  HostFrame rightSize(kWidth, kHeight);
  EXPECT_EQ(Filter_ProcessFrame(nullptr, rightSize.bytes.data(), 20, 20, kWidth, kHeight,
                                FakeFrameHost::GetSourceFrame, FakeFrameHost::ReleaseSourceFrame,
                                FakeFrameHost::GetFrameParameters, &host, 4, 50),
            -1);
  // A null release callback is refused before any fetch.
  EXPECT_EQ(Filter_ProcessFrame(rightSize.bytes.data(), rightSize.bytes.data(), 20, 20, kWidth, kHeight,
                                FakeFrameHost::GetSourceFrame, nullptr, FakeFrameHost::GetFrameParameters, &host, 4, 50),
            -1);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(out.bytes, untouched);
  EXPECT_EQ(Engine().currentFrame, 3);
  // The frame count stays 100, not the 50 passed to the refused calls.
  EXPECT_EQ(Engine().frameCount, 100);
  EXPECT_EQ(Engine().previousFrame, previous);
  EXPECT_EQ(std::vector<std::uint8_t>(Engine().accumulator.data,
                                      Engine().accumulator.data + Engine().accumulator.BufferSize()),
            composite);
}

TEST_F(ProcessFrame, FramesWaitForParametersAfterARestart) {
  Render(3, 100, 0.8f);
  // A second init leaves the frame store without pixels, so frames are refused until the
  // parameters are set again.
  ASSERT_EQ(Filter_InitPlugin(0), 0);  // a fresh frame store without pixels
  HostFrame in(kWidth, kHeight), out(kWidth, kHeight);
  host.calls.clear();
  EXPECT_EQ(ProcessWith(host, in, out, 4, 100), -1);
  EXPECT_TRUE(host.calls.empty());
  Configure(0.8f);
  EXPECT_EQ(ProcessWith(host, in, out, 4, 100), 0);
}

TEST_F(ProcessFrame, EveryOutputPixelIsOpaque) {
  HostFrame in(kWidth, kHeight);
  // The input has alpha 0, yet every pass must write 255: first render, in order twice, then a
  // jump.
  in.Fill(0, 10, 20, 30);
  for (const int frame : {0, 1, 2, 7}) {
    Configure(0.8f);
    HostFrame out(kWidth, kHeight);
    ASSERT_EQ(ProcessWith(host, in, out, frame, 100), 0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(out.Pixel(x, y)[0], 255);
    }
  }
}

}  // namespace
}  // namespace drelix::testing
