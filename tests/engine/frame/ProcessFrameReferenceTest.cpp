// The engine against the literal model on random playback: in-order runs,
// jumps, steps back, repeats, frame 1, size changes, failing and empty
// fetches, keyframed parameters with centres inside and outside the frame.
#include <random>

#include "EngineFixture.h"
#include "FakeFrameHost.h"
#include "ReferenceCompositor.h"

namespace drelix::testing {
namespace {

struct Scenario {
  std::mt19937 random;
  int frameCount;
  std::vector<HostFrame> sourceFrames;
  std::vector<FrameParams> paramsByFrame;
  int current = 0;

  explicit Scenario(std::uint32_t seed) : random(seed) {}

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
  float UniformFloat(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  }

  void MakeLayer(int width, int height) {
    frameCount = Uniform(0, 12);
    sourceFrames.clear();
    paramsByFrame.clear();
    for (int i = 0; i < std::max(frameCount, 1); ++i) {
      HostFrame frame(width, height, 4 * Uniform(0, 3));
      frame.FillRandom(random());
      sourceFrames.push_back(frame);
      paramsByFrame.push_back(RandomParams(width, height));
    }
  }

  FrameParams RandomParams(int width, int height) {
    FrameParams p;
    // Mostly short trails so the test stays quick; now and then a long one.
    p.intensity = Uniform(0, 9) == 0 ? UniformFloat(0.9f, 1.0f) : UniformFloat(0.0f, 0.6f);
    p.zoomIntensity = UniformFloat(0.0f, 1.0f);
    const bool outside = Uniform(0, 4) == 0;
    const float cx = outside ? UniformFloat(-3.0f * width, 4.0f * width) : UniformFloat(0, width);
    const float cy = outside ? UniformFloat(-3.0f * height, 4.0f * height) : UniformFloat(0, height);
    p.centerXFixed = static_cast<float>(static_cast<int>(cx * 65536.0f));
    p.centerYFixed = static_cast<float>(static_cast<int>(cy * 65536.0f));
    return p;
  }

  void Wire(FakeFrameHost& host) {
    host.sourceFrame = [this](int offset) -> const HostFrame* {
      const long frame = static_cast<long>(current) + offset;
      if (frame < 0 || frame >= static_cast<long>(sourceFrames.size())) return nullptr;
      return &sourceFrames[static_cast<std::size_t>(frame)];
    };
    host.params = [this](int offset) {
      const long frame = static_cast<long>(current) + offset;
      if (frame < 0 || frame >= static_cast<long>(paramsByFrame.size())) return FrameParams{};
      return paramsByFrame[static_cast<std::size_t>(frame)];
    };
  }

  int NextFrame(int previous) {
    switch (Uniform(0, 9)) {
      case 0: return Uniform(-2, frameCount + 3);  // a jump, possibly out of range
      case 1: return previous;                     // the same frame again
      case 2: return previous - 1;                 // a step back
      case 3: return 1;                            // restart
      default: return previous + 1;                // in order
    }
  }
};

class ReferenceComparison : public FreshEngine, public ::testing::WithParamInterface<int> {};

TEST_P(ReferenceComparison, EveryOutputByteAndCallbackMatchesTheLiteralModel) {
  Scenario scenario(static_cast<std::uint32_t>(GetParam()));
  int width = scenario.Uniform(1, 24);
  int height = scenario.Uniform(1, 18);
  scenario.MakeLayer(width, height);

  FakeFrameHost engineHost, referenceHost;
  scenario.Wire(engineHost);
  scenario.Wire(referenceHost);
  const std::vector<int> failing = {-scenario.Uniform(1, 4)};
  engineHost.failingFetches = referenceHost.failingFetches = failing;

  ReferenceEngine reference;
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  reference.InitPlugin();

  int frame = scenario.Uniform(0, 5);
  for (int step = 0; step < 24; ++step) {
    if (scenario.Uniform(0, 15) == 0) {
      // A new frame size in mid-playback: the composite keeps its old size.
      width = scenario.Uniform(1, 24);
      height = scenario.Uniform(1, 18);
      scenario.MakeLayer(width, height);
    }
    const FrameParams now = scenario.RandomParams(width, height);
    ASSERT_EQ(Filter_SetParameters(width, height, 0, now.intensity, now.zoomIntensity,
                                   now.centerXFixed, now.centerYFixed),
              0);
    reference.SetParameters(width, height, now.intensity, now.zoomIntensity, now.centerXFixed,
                            now.centerYFixed);

    HostFrame in(width, height, 4 * scenario.Uniform(0, 2));
    in.FillRandom(scenario.random());
    HostFrame engineOut(width, height, 8), referenceOut(width, height, 8);
    scenario.current = frame;
    ASSERT_EQ(ProcessWith(engineHost, in, engineOut, frame, scenario.frameCount), 0);
    ASSERT_EQ(reference.ProcessFrame(in, referenceOut, referenceHost, frame, scenario.frameCount),
              0);
    ASSERT_EQ(engineOut.bytes, referenceOut.bytes) << "step " << step << " frame " << frame;
    ASSERT_EQ(engineHost.calls, referenceHost.calls) << "step " << step;
    ASSERT_EQ(engineHost.outstandingFrames, 0);
    frame = scenario.NextFrame(frame);
  }
}

INSTANTIATE_TEST_SUITE_P(RandomPlayback, ReferenceComparison, ::testing::Range(1, 41));

// The plug-in sets the parameters before every frame; a caller of the engine
// may set them once. A trail pass at one size, a new size, frames in order
// and then a jump: the trail slots must be black at the new size when the
// jump fetches into them, not at the size of the buffers they held before.
struct SizeChange {
  int fromWidth, fromHeight, toWidth, toHeight;
};

class NewSizeThenJump : public FreshEngine, public ::testing::WithParamInterface<SizeChange> {};

TEST_P(NewSizeThenJump, MatchesTheLiteralModel) {
  const SizeChange sizes = GetParam();
  Scenario scenario(7);
  FakeFrameHost engineHost, referenceHost;
  scenario.Wire(engineHost);
  scenario.Wire(referenceHost);
  ReferenceEngine reference;
  ASSERT_EQ(Filter_InitPlugin(0), 0);
  reference.InitPlugin();

  const auto setSize = [&](int width, int height) {
    scenario.frameCount = 12;
    scenario.sourceFrames.assign(12, HostFrame(width, height, 4));
    for (int i = 0; i < 12; ++i) scenario.sourceFrames[i].FillRandom(100 + i);
    scenario.paramsByFrame.assign(12, FrameParams{0.6f, 0.4f, 0.0f, 0.0f});
    ASSERT_EQ(Filter_SetParameters(width, height, 0, 0.6f, 0.4f, 0.0f, 0.0f), 0);
    reference.SetParameters(width, height, 0.6f, 0.4f, 0.0f, 0.0f);
  };
  const auto render = [&](int frame, int width, int height) {
    HostFrame in(width, height, 4);
    in.FillRandom(static_cast<std::uint32_t>(frame));
    HostFrame engineOut(width, height, 8), referenceOut(width, height, 8);
    scenario.current = frame;
    ASSERT_EQ(ProcessWith(engineHost, in, engineOut, frame, scenario.frameCount), 0);
    ASSERT_EQ(reference.ProcessFrame(in, referenceOut, referenceHost, frame, scenario.frameCount),
              0);
    EXPECT_EQ(engineOut.bytes, referenceOut.bytes) << "frame " << frame;
    EXPECT_EQ(engineHost.calls, referenceHost.calls) << "frame " << frame;
  };

  setSize(sizes.fromWidth, sizes.fromHeight);
  render(9, sizes.fromWidth, sizes.fromHeight);
  render(10, sizes.fromWidth, sizes.fromHeight);
  setSize(sizes.toWidth, sizes.toHeight);
  render(11, sizes.toWidth, sizes.toHeight);
  render(5, sizes.toWidth, sizes.toHeight);
  EXPECT_EQ(engineHost.outstandingFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewSizeThenJump,
                         ::testing::Values(SizeChange{4, 3, 9, 7}, SizeChange{9, 7, 4, 3},
                                           SizeChange{1, 1, 24, 2}));

}  // namespace
}  // namespace drelix::testing
