/*
 * Calls Render directly with a 4 by 3 input, the fake engine and the fake host, and checks which
 * path each frame takes. When the output matches the input's width and height and the time step is
 * non-zero, Render stores the geometry, gives the engine its parameters, then hands it the frame
 * with the plug-in's own fetch callbacks. Otherwise Render still sets the parameters, then has the
 * host's world transform suite copy the input. Engine refusals become render errors, and every
 * acquired suite must be released on each path tested.
 */
#include <cerrno>
#include <cstring>
#include <limits>

#include "PluginFixture.h"

namespace {

using Log = std::vector<std::string>;

class RenderTest : public PluginTest {
 protected:
  // The input is 12 pixels, 4 by 3 at 16 row bytes. The output buffer holds 40 pixels, so wider
  // strides stay inside it.
  void SetUp() override {
    PluginTest::SetUp();
    for (int i = 0; i < NUM_PARAMS; ++i) params[i] = &defs[i];
    for (int i = 0; i < 12; ++i) input[i] = PF_Pixel{255, static_cast<A_u_char>(i), 2, 3};
    defs[INPUT_LAYER].u.ld = PF_LayerDef{0, input, 16, 4, 3, {}, 0};
    defs[INTENSITY_SLIDER].u.fs_d.value = static_cast<double>(0.8f);
    defs[ZOOM_SLIDER].u.fs_d.value = 0.3;
    defs[ZOOM_CENTER].u.td.x_value = 6586368;  // 100.5 px
    defs[ZOOM_CENTER].u.td.y_value = 1327104;  // 20.25 px
    output = PF_LayerDef{0, outputPixels, 16, 4, 3, {}, 0};
    host.in_data.current_time = 50;
    // With this negative step the engine receives frame 50 / -10 = -5 and a frame count of 30.
    host.in_data.time_step = -10;
    host.in_data.total_time = 300;
    // -1 marks the stored geometry as unwritten, so a test can tell whether Render reached the
    // store.
    storedWidth = storedHeight = storedRowBytes = -1;
  }

  PF_Err RunRender() { return Render(&host.in_data, &host.out_data, params, &output); }

  PF_ParamDef defs[NUM_PARAMS]{};
  PF_ParamDef* params[NUM_PARAMS]{};
  PF_Pixel input[12]{};
  PF_Pixel outputPixels[40]{};
  PF_LayerDef output{};
};

TEST_F(RenderTest, EnginePathHandsTheEngineTheFrameAndParameters) {
  EXPECT_EQ(RunRender(), PF_Err_NONE);

  const auto& recorded = fakeengine::Recorded();
  ASSERT_EQ(recorded.setParameters.size(), 1u);
  const fakeengine::SetParametersCall& set = recorded.setParameters[0];
  EXPECT_EQ(set.width, 4);
  EXPECT_EQ(set.height, 3);
  EXPECT_EQ(set.rowBytes, 16);
  EXPECT_EQ(set.intensity, 0.8f);
  EXPECT_EQ(set.zoomIntensity, 0.3f);
  // The center arrives in its 16.16 fixed units, converted to float but not to pixels.
  EXPECT_EQ(set.centerXFixed, 6586368.0f);
  EXPECT_EQ(set.centerYFixed, 1327104.0f);

  ASSERT_EQ(recorded.processFrame.size(), 1u);
  const fakeengine::ProcessFrameCall& frame = recorded.processFrame[0];
  EXPECT_EQ(frame.inPixels, input);
  EXPECT_EQ(frame.outPixels, outputPixels);
  EXPECT_EQ(frame.inRowBytes, 16);
  EXPECT_EQ(frame.outRowBytes, 16);
  EXPECT_EQ(frame.width, 4);
  EXPECT_EQ(frame.height, 3);
  // The engine gets the plug-in's own callbacks, with in_data as the user data that routes them
  // back to this host.
  EXPECT_EQ(frame.getSourceFrame, &GetSourceFrame);
  EXPECT_EQ(frame.releaseSourceFrame, &ReleaseSourceFrame);
  EXPECT_EQ(frame.getFrameParameters, &GetFrameParameters);
  EXPECT_EQ(frame.userData, &host.in_data);
  EXPECT_EQ(frame.currentFrame, -5);
  EXPECT_EQ(frame.frameCount, 30);

  EXPECT_EQ(storedWidth, 4);
  EXPECT_EQ(storedHeight, 3);
  EXPECT_EQ(storedRowBytes, 16);
  EXPECT_TRUE(host.log.empty()) << "the engine path needs no suite";
}

// Doubles beyond the float range narrow to infinities rather than being clamped.
TEST_F(RenderTest, SliderValuesBeyondTheFloatRangeArriveAsInfinities) {
  defs[INTENSITY_SLIDER].u.fs_d.value = 1e300;
  defs[ZOOM_SLIDER].u.fs_d.value = -1e300;
  EXPECT_EQ(RunRender(), PF_Err_NONE);
  const auto& set = fakeengine::Recorded().setParameters.at(0);
  EXPECT_EQ(set.intensity, std::numeric_limits<float>::infinity());
  EXPECT_EQ(set.zoomIntensity, -std::numeric_limits<float>::infinity());
}

// Only width and height choose the path; a different output stride is passed to the engine
// unchanged.
TEST_F(RenderTest, OutputWithOtherStrideStillTakesTheEnginePath) {
  output.rowbytes = 40;
  RunRender();
  ASSERT_EQ(fakeengine::Recorded().processFrame.size(), 1u);
  EXPECT_EQ(fakeengine::Recorded().processFrame[0].inRowBytes, 16);
  EXPECT_EQ(fakeengine::Recorded().processFrame[0].outRowBytes, 40);
}

struct FrameNumberCase {
  A_long currentTime, totalTime, timeStep;
  int currentFrame, frameCount;
};

TEST_F(RenderTest, FrameNumbersTruncateTowardZero) {
  // -5 / 2 gives -2, not -3. In the third case INT32_MIN divided by -1 does not fit in 32 bits,
  // and both numbers are expected to come out as INT32_MAX.
  const FrameNumberCase cases[] = {
      {-5, 20, 2, -2, 10},
      {50, 300, -10, -5, 30},
      {INT32_MIN, INT32_MIN, -1, INT32_MAX, INT32_MAX},
  };
  for (const FrameNumberCase& c : cases) {
    fakeengine::Reset();
    host.in_data.current_time = c.currentTime;
    host.in_data.total_time = c.totalTime;
    host.in_data.time_step = c.timeStep;
    RunRender();
    ASSERT_EQ(fakeengine::Recorded().processFrame.size(), 1u);
    EXPECT_EQ(fakeengine::Recorded().processFrame[0].currentFrame, c.currentFrame);
    EXPECT_EQ(fakeengine::Recorded().processFrame[0].frameCount, c.frameCount);
  }
}

TEST_F(RenderTest, CallbacksReachTheHostOfThisRender) {
  fakeengine::Recorded().duringProcessFrame = [](const fakeengine::ProcessFrameCall& call) {
    int width, height, rowBytes;
    void *pixels, *handle;
    // Offset -1 with step -10 makes the logged time 60, one step away from the current time of 50.
    // The handle is released only after a successful fetch.
    if (call.getSourceFrame(call.userData, -1, &width, &height, &rowBytes, &pixels, &handle) != -1)
      call.releaseSourceFrame(call.userData, handle);
  };
  RunRender();
  EXPECT_EQ(host.LogMatching("checkout"), Log{"checkout 1 t 60 step -10 scale 30"});
  EXPECT_TRUE(host.checkedOut.empty());
}

struct RefusalCase {
  const char* name;
  int setParametersResult, processFrameResult, refusalErrno;
  PF_Err expected;
  std::size_t processFrameCalls;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RenderRefusal : public RenderTest, public ::testing::WithParamInterface<RefusalCase> {};

// An engine that refuses the frame has written nothing: the host must not
// take the output for a rendered frame.
TEST_P(RenderRefusal, EngineRefusalIsTheRendersError) {
  const RefusalCase& c = GetParam();
  // Each case picks which engine call returns -1 and the errno that goes with the refusal.
  fakeengine::Recorded().setParametersResult = c.setParametersResult;
  fakeengine::Recorded().processFrameResult = c.processFrameResult;
  fakeengine::Recorded().refusalErrno = c.refusalErrno;
  EXPECT_EQ(RunRender(), c.expected);
  EXPECT_EQ(fakeengine::Recorded().processFrame.size(), c.processFrameCalls);
  EXPECT_TRUE(host.log.empty()) << "no copy in place of the engine's frame";
}

// ENOMEM maps to PF_Err_OUT_OF_MEMORY, and EBUSY and EINVAL map to PF_Err_INTERNAL_STRUCT_DAMAGED.
// A parameter refusal stops Render before the frame call.
INSTANTIATE_TEST_SUITE_P(
    Render, RenderRefusal,
    ::testing::Values(
        RefusalCase{"ParametersRefusedForMemory", -1, 0, ENOMEM, PF_Err_OUT_OF_MEMORY, 0},
        RefusalCase{"FrameRefusedForMemory", 0, -1, ENOMEM, PF_Err_OUT_OF_MEMORY, 1},
        RefusalCase{"ParametersRefusedWhileTheEngineIsBusy", -1, 0, EBUSY,
                    PF_Err_INTERNAL_STRUCT_DAMAGED, 0},
        RefusalCase{"FrameRefusedOtherwise", 0, -1, EINVAL, PF_Err_INTERNAL_STRUCT_DAMAGED, 1}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The engine takes a fetch that failed for a frame without pixels and blends
// black in its place: the frame must not pass for rendered.
TEST_F(RenderTest, FetchWithoutMemoryForItsRecordFailsTheFrame) {
  int fetchResult = 0;
  fakeengine::Recorded().duringProcessFrame = [&](const fakeengine::ProcessFrameCall& call) {
    int width, height, rowBytes;
    void *pixels, *handle;
    // Set only around the fetch, so only that fetch is meant to fail; it returns -1 and reaches no
    // checkout.
    fakeengine::nothrowNewFails = true;
    fetchResult =
        call.getSourceFrame(call.userData, -1, &width, &height, &rowBytes, &pixels, &handle);
    fakeengine::nothrowNewFails = false;
  };
  // Render reports out of memory even though the engine call itself returned normally.
  EXPECT_EQ(RunRender(), PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(fetchResult, -1);
  EXPECT_TRUE(host.LogMatching("checkout").empty());

  // The next frame starts afresh.
  fakeengine::Recorded().duringProcessFrame = nullptr;
  // The failure does not carry over into the next render.
  EXPECT_EQ(RunRender(), PF_Err_NONE);
}

// The copy path ignores the parameter result, so a refusal there still ends in PF_Err_NONE.
TEST_F(RenderTest, RefusedParametersDoNotStopTheCopyPath) {
  output.width = 2;
  fakeengine::Recorded().setParametersResult = -1;
  fakeengine::Recorded().refusalErrno = ENOMEM;
  EXPECT_EQ(RunRender(), PF_Err_NONE);
  EXPECT_EQ(host.LogMatching("copy"), Log{"copy whole"});
}

struct CopyCase {
  const char* name;
  A_long outputWidth, outputHeight, timeStep;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class RenderCopyPath : public RenderTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(RenderCopyPath, SetsParametersThenCopiesThroughTheHost) {
  output.width = GetParam().outputWidth;
  output.height = GetParam().outputHeight;
  host.in_data.time_step = GetParam().timeStep;

  EXPECT_EQ(RunRender(), PF_Err_NONE);
  ASSERT_EQ(fakeengine::Recorded().setParameters.size(), 1u);
  EXPECT_EQ(fakeengine::Recorded().setParameters[0].width, 4) << "the input's geometry";
  EXPECT_EQ(fakeengine::Recorded().setParameters[0].height, 3);
  EXPECT_TRUE(fakeengine::Recorded().processFrame.empty());
  EXPECT_EQ(host.log, (Log{"acquire PF World Transform Suite 1", "copy whole",
                           "release PF World Transform Suite 1"}));
  // Row 1 starts at index 4 in both buffers because both strides are 16 bytes.
  EXPECT_EQ(std::memcmp(&outputPixels[4 * 1 + 0], &input[4], sizeof(PF_Pixel)), 0)
      << "the host's copy reached the output";
}

// The narrower and taller outputs each differ in one dimension. A zero time step forces the copy
// even at matching size.
INSTANTIATE_TEST_SUITE_P(
    Render, RenderCopyPath,
    ::testing::Values(CopyCase{"NarrowerOutput", 3, 3, 1}, CopyCase{"TallerOutput", 4, 4, 1},
                      CopyCase{"ZeroTimeStep", 4, 3, 0}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST_F(RenderTest, CopyErrorIsTheRendersResult) {
  output.width = 2;
  // The host's copy error becomes Render's result, and the suite is still released.
  host.copyResult = PF_Err_OUT_OF_MEMORY;
  EXPECT_EQ(RunRender(), PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

TEST_F(RenderTest, NoBasicSuiteStopsBeforeAnythingIsStored) {
  // Without the basic suite, Render throws before storing the geometry or calling the engine.
  host.RemoveBasicSuite();
  try {
    RunRender();
    FAIL() << "no exception";
  } catch (const AEGP_SuiteException& e) {
    EXPECT_EQ(e.err(), PF_Err_BAD_CALLBACK_PARAM);
  }
  EXPECT_EQ(storedWidth, -1);
  EXPECT_TRUE(fakeengine::Recorded().setParameters.empty());
}

TEST_F(RenderTest, MissingWorldTransformSuiteRaisesAfterSettingParameters) {
  // Height 1 forces the copy path, where the missing suite throws only after the parameters were
  // set. Every acquired suite is still released.
  output.height = 1;
  host.missingSuites.insert(kPFWorldTransformSuite);
  EXPECT_THROW(RunRender(), AEGP_SuiteException);
  EXPECT_EQ(fakeengine::Recorded().setParameters.size(), 1u);
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

}  // namespace
