// A frame that fails part-way, for memory, leaves nothing behind: the call
// returns -1 with every fetched frame given back and the output untouched,
// and every frame rendered after it is byte for byte the frame of a run in
// which that call was never made. Each allocation the call makes is failed
// in turn.
#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EngineState.h"
#include "FailingAllocations.h"
#include "FakeFrameHost.h"
#include "TamsorDrelixLiteLib.h"
#include <gtest/gtest.h>

namespace drelix::testing {
namespace {

namespace faults = failing_allocations;

constexpr int kLayerWidth = 40;
constexpr int kLayerHeight = 30;
constexpr int kFrameCount = 60;
constexpr float kIntensity = 0.8f;  // 46 trail frames

enum class Footage {
  Moving,     // a picture of its own for every frame
  Repeating,  // frames below 20 one picture, then runs of three
  WithHoles,  // moving, but some fetches fail and some come back without pixels
};

// One render: parameters at a frame size, then the frame.
struct Render {
  int frame;
  int width = kLayerWidth;
  int height = kLayerHeight;
};

struct AftermathCase {
  const char* name;
  Footage footage;
  std::vector<Render> before;  // rendered before the failing call
  Render failing;
  std::vector<Render> after;  // compared with a run without the failing call
};

void PrintTo(const AftermathCase& scenario, std::ostream* out) { *out << scenario.name; }

// The source layer, its parameter values, and callbacks whose own
// allocations (the host's bookkeeping) are never failed.
class Layer {
 public:
  explicit Layer(Footage footage) : footage_(footage) {
    for (std::uint32_t i = 0; i < kPictures; ++i) {
      pictures_[i] = HostFrame(kLayerWidth, kLayerHeight, 4);
      pictures_[i].FillRandom(100 + i);
    }
    host_.sourceFrame = [this](int offset) { return PictureAt(current_ + offset); };
    host_.params = [this](int offset) {
      const float wobble = static_cast<float>((current_ + offset + 100) % 5);
      return FrameParams{0.6f + 0.08f * wobble, 0.3f, (17.5f + wobble) * 65536, 12.0f * 65536};
    };
    if (footage == Footage::WithHoles) host_.failingFetches = {-3, -17};
  }

  int Process(const Render& render, HostFrame& out) {
    const HostFrame in = [&render] {
      const faults::Paused paused;
      HostFrame frame(render.width, render.height, 8);
      frame.FillRandom(static_cast<std::uint32_t>(render.frame));
      return frame;
    }();
    current_ = render.frame;
    return Filter_ProcessFrame(in.bytes.data(), out.bytes.data(), in.rowBytes, out.rowBytes,
                               render.width, render.height, GetSourceFrame, ReleaseSourceFrame,
                               GetFrameParameters, this, render.frame, kFrameCount);
  }
  int OutstandingFrames() const { return host_.outstandingFrames; }

 private:
  static constexpr std::uint32_t kPictures = 7;

  const HostFrame* PictureAt(int frame) const {
    switch (footage_) {
      case Footage::Moving: break;
      case Footage::Repeating: return &pictures_[frame < 20 ? 0 : (frame / 3) % kPictures];
      case Footage::WithHoles:
        if (frame % 5 == 2) return nullptr;
        break;
    }
    return &pictures_[static_cast<std::uint32_t>(frame) % kPictures];
  }

  static int GetSourceFrame(void* layer, int offset, int* width, int* height, int* rowBytes,
                            void** pixels, void** handle) {
    const faults::Paused paused;
    return FakeFrameHost::GetSourceFrame(&static_cast<Layer*>(layer)->host_, offset, width,
                                         height, rowBytes, pixels, handle);
  }
  static int ReleaseSourceFrame(void* layer, void* handle) {
    const faults::Paused paused;
    return FakeFrameHost::ReleaseSourceFrame(&static_cast<Layer*>(layer)->host_, handle);
  }
  static int GetFrameParameters(void* layer, int offset, float* intensity, float* zoom,
                                float* centerX, float* centerY) {
    const faults::Paused paused;
    return FakeFrameHost::GetFrameParameters(&static_cast<Layer*>(layer)->host_, offset,
                                             intensity, zoom, centerX, centerY);
  }

  Footage footage_;
  HostFrame pictures_[kPictures];
  FakeFrameHost host_;
  int current_ = 0;
};

int SetParametersFor(const Render& render) {
  return Filter_SetParameters(render.width, render.height, 0, kIntensity, 0.3f, 17.5f * 65536,
                              12.0f * 65536);
}

// Renders in order and returns each output; a refused render gives an
// empty frame, which no expected frame equals.
std::vector<HostFrame> RenderAll(Layer& layer, const std::vector<Render>& renders) {
  std::vector<HostFrame> outputs;
  for (const Render& render : renders) {
    HostFrame out(render.width, render.height);
    if (SetParametersFor(render) != 0 || layer.Process(render, out) != 0) out = HostFrame();
    outputs.push_back(out);
  }
  return outputs;
}

class FailedFrameAftermath : public ::testing::TestWithParam<AftermathCase> {
 protected:
  void SetUp() override { Engine().ResetToLoaded(); }
  void TearDown() override { Engine().ResetToLoaded(); }

  // A fresh engine that has rendered the frames before the failing call
  // and been given its parameters.
  Layer& StartedLayer() {
    Engine().ResetToLoaded();
    layer_.emplace(GetParam().footage);
    EXPECT_EQ(Filter_InitPlugin(0), 0);
    for (const HostFrame& out : RenderAll(*layer_, GetParam().before)) EXPECT_NE(out.width, 0);
    EXPECT_EQ(SetParametersFor(GetParam().failing), 0);
    return *layer_;
  }

  std::optional<Layer> layer_;
};

TEST_P(FailedFrameAftermath, FramesAfterTheFailedCallAreThoseOfARunWithoutIt) {
  const AftermathCase& scenario = GetParam();
  const std::vector<HostFrame> withoutTheCall = RenderAll(StartedLayer(), scenario.after);

  // The call unfaulted, counting its allocations, and the frames after it.
  HostFrame unfaultedOut(scenario.failing.width, scenario.failing.height);
  Layer& unfaulted = StartedLayer();
  faults::Arm(-1);
  ASSERT_EQ(unfaulted.Process(scenario.failing, unfaultedOut), 0);
  const long allocations = faults::Disarm();
  const std::vector<HostFrame> withTheCall = RenderAll(unfaulted, scenario.after);
  ASSERT_GT(allocations, 0);

  int refusals = 0;
  int wrongRuns = 0;
  for (long failAt = 0; failAt < allocations && wrongRuns < 3; ++failAt) {
    Layer& layer = StartedLayer();
    const HostFrame untouched(scenario.failing.width, scenario.failing.height);
    HostFrame out = untouched;
    faults::Arm(failAt);
    errno = 0;
    const int result = layer.Process(scenario.failing, out);
    const int error = errno;
    faults::Disarm();
    const std::string where = "allocation " + std::to_string(failAt) + " of " +
                              std::to_string(allocations) + " failed";
    EXPECT_EQ(layer.OutstandingFrames(), 0) << where;
    // A failure the engine could do without (the memory figures it reads)
    // may pass unnoticed, but then the frame is exactly the unfaulted one.
    ASSERT_TRUE(result == -1 || result == 0) << where;
    if (result == -1) {
      ++refusals;
      EXPECT_EQ(error, ENOMEM) << where;
      EXPECT_EQ(out.bytes, untouched.bytes) << "output written, " << where;
    } else {
      EXPECT_EQ(out.bytes, unfaultedOut.bytes) << where;
    }

    const std::vector<HostFrame>& expected = result == -1 ? withoutTheCall : withTheCall;
    const std::vector<HostFrame> outputs = RenderAll(layer, scenario.after);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (outputs[i].bytes == expected[i].bytes) continue;
      ADD_FAILURE() << "frame " << scenario.after[i].frame << " differs after " << where;
      ++wrongRuns;
      break;
    }
  }
  EXPECT_GT(refusals, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, FailedFrameAftermath,
    ::testing::Values(
        AftermathCase{"jumpThenJump", Footage::Moving, {{10}, {11}}, {40}, {{25}, {26}}},
        AftermathCase{"jumpThenNextFrame", Footage::Moving, {{10}, {11}}, {40}, {{41}, {42}}},
        AftermathCase{"firstRenderThenItAgain", Footage::Moving, {}, {10}, {{10}, {11}}},
        AftermathCase{"frameInOrderThenItAgain", Footage::Moving, {{10}}, {{11}}, {{11}, {12}}},
        AftermathCase{"jumpOverRepeatingFootage", Footage::Repeating, {{10}, {11}}, {30}, {{31}, {5}}},
        AftermathCase{"firstRenderOfRepeatingFootage", Footage::Repeating, {}, {5}, {{5}, {6}}},
        AftermathCase{"jumpToFrameOneThenNext", Footage::Moving, {{10}}, {1}, {{2}, {1}}},
        AftermathCase{"jumpWithFailedAndEmptyFetches", Footage::WithHoles, {{10}}, {30}, {{31}, {20}}},
        AftermathCase{"firstRenderAtFrameOne", Footage::Moving, {}, {1}, {{1}, {2}}},
        AftermathCase{"newSizeThenJump", Footage::Moving, {{10}, {11}}, {30, 36, 28},
                      {{31, 36, 28}, {12, 36, 28}}},
        AftermathCase{"newSizeThenNextFrame", Footage::Moving, {{10}, {11}}, {12, 36, 28},
                      {{13, 36, 28}, {30, 36, 28}}}),
    [](const ::testing::TestParamInfo<AftermathCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drelix::testing
