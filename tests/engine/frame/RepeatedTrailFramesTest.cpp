// Trail frames that repeat the one fetched before them share its buffer.
// Whatever the host hands out (the same pixels every time, different pixels
// for the same offset, pictures that differ in one row or only in alpha,
// frames without pixels or smaller ones in between), the first render and
// the jumps after it, which overwrite the shared slots, give the literal
// model's bytes and callbacks.
#include <set>

#include "EngineFixture.h"
#include "FakeFrameHost.h"
#include "ReferenceCompositor.h"
#include "TamsorDrelixLiteLib.h"

namespace drelix::testing {
namespace {

constexpr int kWidth = 13;
constexpr int kHeight = 9;
constexpr int kFrameCount = 100;
constexpr float kIntensity = 0.8f;  // 46 trail frames

enum Picture {
  kNone = -1,       // a fetch without pixels
  kBase = 0,        // random pixels
  kLastRowOff,      // kBase with its last row inverted
  kFirstRowOff,     // kBase with its first row inverted
  kAlphaOff,        // kBase with other alpha bytes: the same picture
  kOther,           // random pixels of its own
  kSmaller,         // smaller than the frame
  kPictureCount,
};

std::vector<HostFrame> MakePictures() {
  std::vector<HostFrame> pictures(kPictureCount);
  pictures[kBase] = HostFrame(kWidth, kHeight, 8);
  pictures[kBase].FillRandom(11);
  pictures[kLastRowOff] = pictures[kBase];
  pictures[kFirstRowOff] = pictures[kBase];
  for (int x = 0; x < kWidth; ++x) {
    for (int c = 1; c < 4; ++c) {
      pictures[kLastRowOff].Pixel(x, kHeight - 1)[c] ^= 0xFF;
      pictures[kFirstRowOff].Pixel(x, 0)[c] ^= 0xFF;
    }
  }
  pictures[kAlphaOff] = pictures[kBase];
  for (int y = 0; y < kHeight; ++y) pictures[kAlphaOff].Pixel(y % kWidth, y)[0] ^= 0x5A;
  pictures[kOther] = HostFrame(kWidth, kHeight, 4);
  pictures[kOther].FillRandom(12);
  pictures[kSmaller] = HostFrame(kWidth - 4, kHeight - 3);
  pictures[kSmaller].FillRandom(13);
  return pictures;
}

// Serves the fetches of the first render by their order, as a host may
// hand out different pixels for the same offset, and later fetches by frame
// number. The engine and the model each get one.
struct ScriptedLayer {
  std::vector<HostFrame> pictures = MakePictures();
  std::vector<int> firstRenderPicks;
  bool firstRender = true;
  std::size_t fetches = 0;
  int current = 0;
  FakeFrameHost host;

  explicit ScriptedLayer(std::vector<int> picks) : firstRenderPicks(std::move(picks)) {
    host.sourceFrame = [this](int offset) -> const HostFrame* {
      if (firstRender) {
        const int pick = firstRenderPicks[fetches++ % firstRenderPicks.size()];
        return pick == kNone ? nullptr : &pictures[static_cast<std::size_t>(pick)];
      }
      // Frames below 20 are one picture, so a jump near the start repeats it.
      const long frame = static_cast<long>(current) + offset;
      const long picture = frame < 20 ? 0 : frame % 3 == 0 ? static_cast<long>(kOther) : frame % 3;
      return &pictures[static_cast<std::size_t>(picture)];
    };
    host.params = [this](int offset) {
      const float wobble = static_cast<float>((current + offset) % 5);
      // Centred on the last row, so that the first and the last row of each
      // trail frame reach the output.
      return FrameParams{0.5f + 0.1f * wobble, 0.4f, (5.5f + wobble) * 65536, 8.0f * 65536};
    };
  }
};

struct FirstRenderCase {
  const char* name;
  std::vector<int> picks;  // in fetch order, repeated; the first is the current-time fetch
  bool inputIsThePicture = false;  // every input frame is kBase
};

class RepeatedTrailFrames : public FreshEngine, public ::testing::WithParamInterface<FirstRenderCase> {};

TEST_P(RepeatedTrailFrames, FirstRenderAndLaterJumpsMatchTheLiteralModel) {
  ScriptedLayer engineLayer(GetParam().picks), referenceLayer(GetParam().picks);
  ReferenceEngine reference;
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  reference.InitPlugin();

  // The first render, then jumps that fetch other pictures into the shared
  // slots, a frame in order, and a jump whose clamped fetches repeat frame 0.
  const int frames[] = {40, 70, 71, 33, 3, 95};
  for (const int frame : frames) {
    ASSERT_EQ(Filter_SetParameters(kWidth, kHeight, 0, kIntensity, 0.4f, 6.5f * 65536, 8.0f * 65536), 0);
    reference.SetParameters(kWidth, kHeight, kIntensity, 0.4f, 6.5f * 65536, 8.0f * 65536);
    HostFrame in(kWidth, kHeight, 4);
    in.FillRandom(static_cast<std::uint32_t>(frame));
    if (GetParam().inputIsThePicture) in = engineLayer.pictures[kBase];
    HostFrame engineOut(kWidth, kHeight, 8), referenceOut(kWidth, kHeight, 8);
    engineLayer.current = referenceLayer.current = frame;
    ASSERT_EQ(ProcessWith(engineLayer.host, in, engineOut, frame, kFrameCount), 0);
    ASSERT_EQ(reference.ProcessFrame(in, referenceOut, referenceLayer.host, frame, kFrameCount), 0);
    EXPECT_EQ(engineOut.bytes, referenceOut.bytes) << "frame " << frame;
    EXPECT_EQ(engineLayer.host.calls, referenceLayer.host.calls) << "frame " << frame;
    EXPECT_EQ(engineLayer.host.outstandingFrames, 0);
    engineLayer.firstRender = referenceLayer.firstRender = false;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, RepeatedTrailFrames,
    ::testing::Values(
        FirstRenderCase{"samePixelsEveryTime", {kBase}},
        FirstRenderCase{"theInputsOwnPixelsEveryTime", {kBase}, true},
        FirstRenderCase{"theInputsOwnPixelsThenOthers", {kBase, kBase, kOther, kBase}, true},
        FirstRenderCase{"otherPixelsForTheSameOffset", {kBase, kOther, kLastRowOff, kFirstRowOff}},
        FirstRenderCase{"runsOfOnePicture", {kBase, kBase, kBase, kOther, kOther, kBase, kBase, kOther}},
        FirstRenderCase{"picturesThatDifferInTheLastRow", {kBase, kLastRowOff}},
        FirstRenderCase{"picturesThatDifferInTheFirstRow", {kBase, kBase, kFirstRowOff}},
        FirstRenderCase{"picturesThatDifferInAlphaOnly", {kBase, kAlphaOff}},
        FirstRenderCase{"fetchesWithoutPixelsInsideARun", {kBase, kBase, kNone, kBase, kNone, kNone}},
        FirstRenderCase{"smallerFramesInsideARun", {kBase, kBase, kSmaller, kSmaller, kBase}}),
    [](const ::testing::TestParamInfo<FirstRenderCase>& info) { return std::string(info.param.name); });

// A first render of one picture holds four frames: the current frame, the
// one trail frame, the composite and the buffer the blends write into; three
// when the trail frame is the current frame itself. The slots that shared a
// buffer hold none, so the next jump is judged for the frames it must still
// allocate.
struct HeldFramesCase {
  bool inputIsTheTrailPicture;
  std::size_t framesHeld;
};

class RepeatedTrailFrameMemory : public FreshEngine,
                                 public ::testing::WithParamInterface<HeldFramesCase> {};

TEST_P(RepeatedTrailFrameMemory, FirstRenderOfOnePictureHoldsFewFramesAndTheGuardCountsTheRest) {
  ScriptedLayer layer({kBase});
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  ASSERT_EQ(Filter_SetParameters(kWidth, kHeight, 0, kIntensity, 0.4f, 0, 0), 0);
  HostFrame in(kWidth, kHeight), out(kWidth, kHeight);
  in.FillRandom(1);
  if (GetParam().inputIsTheTrailPicture) in = layer.pictures[kBase];
  ASSERT_EQ(ProcessWith(layer.host, in, out, 40, kFrameCount), 0);
  ASSERT_EQ(Engine().trailCount, 46);

  std::set<const std::uint8_t*> buffers{Engine().accumulator.data};
  for (const TIppiImage* slot : Engine().frameStore) {
    if (slot->data != nullptr) buffers.insert(slot->data);
  }
  EXPECT_EQ(buffers.size(), GetParam().framesHeld);
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(RowStride(kWidth, Rgb8)) * kHeight;
  EXPECT_EQ(Engine().TrailBytesToAllocate(46, kWidth, kHeight),
            (47 + 1 - GetParam().framesHeld) * frameBytes);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RepeatedTrailFrameMemory,
                         ::testing::Values(HeldFramesCase{false, 4}, HeldFramesCase{true, 3}));

}  // namespace
}  // namespace drelix::testing
