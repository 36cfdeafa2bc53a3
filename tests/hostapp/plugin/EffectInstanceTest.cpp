// Parameters over time as the plug-in sees them through add_param,
// checkout_param and checkin_param.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "HostApp/EffectInstance.h"
#include "HostApp/HostCallbacks.h"
#include "HostApp/HostError.h"
#include "HostApp/Timeline.h"
#include "HostApp/WorkerPool.h"
#include "TestSupport.h"

using namespace drelix::host;

namespace {

// Builds a layer of 6×4 pattern frames. The padding adds pixels to each row, so a padding of 7
// gives rowbytes (6 + 7) * 4 = 52.
std::shared_ptr<const Layer> layerOf(const std::string& name, int frames, int seed, int padding) {
  std::vector<RgbaImage> images;
  for (int i = 0; i < frames; ++i) images.push_back(hostapp_test::makePatternFrame(6, 4, i, seed));
  return std::make_shared<const Layer>(name, std::move(images), padding);
}

// Zeroes the whole definition, so that every field not set here reads 0. The label must fit the
// name field for strcpy.
PF_ParamDef declaration(PF_ParamType type, const char* label) {
  PF_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.param_type = type;
  std::strcpy(def.name, label);
  return def;
}

// An effect declared as the plug-in does: a source layer, two sliders and a point.
class EffectInstanceTest : public testing::Test {
 protected:
  // 30 fps counted in 1/3000 s: one frame every 100 units.
  EffectInstanceTest()
      : timeline_(5, 3000, 100), own_(layerOf("own", 5, 1, 3)), effect_(timeline_, own_) {
    // Parameters may only be added between the two setAcceptingParams calls. Closing the window
    // afterwards is what makes the late add_param in the refusal test fail.
    callbacks_ = interactCallbacks();
    effect_.setAcceptingParams(true);
    PF_ParamDef layer = declaration(PF_Param_LAYER, "Source layer");
    layer.u.ld.dephault = PF_LayerDefault_MYSELF;
    PF_ParamDef slider = declaration(PF_Param_FLOAT_SLIDER, "Drelix intensity");
    slider.u.fs_d.valid_max = 1;
    slider.u.fs_d.value = 0.25;
    PF_ParamDef point = declaration(PF_Param_POINT, "Zoom Center");
    // These are 16.16 fixed-point values: 3 << 16 is 3.0 and 1 << 15 is 0.5.
    point.u.td.x_value = 3 << 16;
    point.u.td.y_value = 1 << 15;
    for (PF_ParamDef* def : {&layer, &slider, &point}) {
      // An index of -1 appends. The three declarations therefore land at indices 1, 2 and 3 after
      // the existing index 0, which is why paramCount reads 4.
      EXPECT_EQ(callbacks_.add_param(effect_.effectRef(), -1, def), PF_Err_NONE);
    }
    effect_.setAcceptingParams(false);
  }

  // Time is given in units of 1/scale s with a step of 100. The default scale of 3000 matches the
  // timeline, so time 300 means frame 3.
  PF_Err checkout(PF_ParamIndex index, A_long time, PF_ParamDef* def, A_u_long scale = 3000) {
    return callbacks_.checkout_param(effect_.effectRef(), index, time, 100, scale, def);
  }

  // The members are initialised in declaration order. timeline_ and own_ come before effect_, so
  // both exist when effect_ is built from them.
  Timeline timeline_;
  std::shared_ptr<const Layer> own_;
  EffectInstance effect_;
  PF_InteractCallbacks callbacks_{};
};

// Names are matched exactly, with case significant. declared(3) returns the point as it was added,
// with x still 3.0.
TEST_F(EffectInstanceTest, DeclaredParametersAreCopiedAndFound) {
  EXPECT_EQ(effect_.paramCount(), 4);
  EXPECT_EQ(effect_.findParam("Drelix intensity"), 2);
  EXPECT_EQ(effect_.findParam("drelix intensity"), -1);
  EXPECT_EQ(effect_.declared(3).u.td.x_value, 3 << 16);
}

// Each refusal leaves the count at 4: add_param outside setup, an index other than -1 (here 9), an
// unknown type, a name filling its field with no terminating zero, a null definition, and a
// reference that is not the effect's own.
TEST_F(EffectInstanceTest, AddParamOutsideSetupOrMalformedIsRefused) {
  PF_ParamDef def = declaration(PF_Param_FLOAT_SLIDER, "Late");
  EXPECT_EQ(callbacks_.add_param(effect_.effectRef(), -1, &def), PF_Err_BAD_CALLBACK_PARAM);
  effect_.setAcceptingParams(true);
  EXPECT_EQ(callbacks_.add_param(effect_.effectRef(), 9, &def), PF_Err_INVALID_INDEX);
  PF_ParamDef odd = declaration(3, "Odd");
  EXPECT_EQ(callbacks_.add_param(effect_.effectRef(), -1, &odd), PF_Err_UNRECOGNIZED_PARAM_TYPE);
  std::memset(def.name, 'x', sizeof def.name);  // no terminating zero
  EXPECT_EQ(callbacks_.add_param(effect_.effectRef(), -1, &def), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(callbacks_.add_param(effect_.effectRef(), -1, nullptr), PF_Err_BAD_CALLBACK_PARAM);
  int stray = 0;
  EXPECT_EQ(callbacks_.add_param(&stray, -1, &def), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(effect_.paramCount(), 4);
}

// A parameter the host cannot take fails whole, and the reason waits for the
// host, as a failed checkout's does: the plug-in may ignore the error.
TEST_F(EffectInstanceTest, ParameterPastTheLimitIsRefusedAndItsReasonKept) {
  // Fills the table up to kMaxParams. One more add_param fails with out-of-memory and adds
  // nothing, and takeFailure hands out the reason once, then returns empty.
  effect_.setAcceptingParams(true);
  PF_ParamDef def = declaration(PF_Param_FLOAT_SLIDER, "More");
  def.u.fs_d.valid_max = 1;
  while (effect_.paramCount() < EffectInstance::kMaxParams)
    ASSERT_EQ(callbacks_.add_param(effect_.effectRef(), -1, &def), PF_Err_NONE);
  EXPECT_FALSE(effect_.takeFailure().has_value());
  PF_ParamDef last = declaration(PF_Param_POINT, "One too many");
  EXPECT_EQ(callbacks_.add_param(effect_.effectRef(), -1, &last), PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(effect_.paramCount(), EffectInstance::kMaxParams);
  EXPECT_EQ(effect_.findParam("One too many"), -1);
  const std::optional<std::string> failure = effect_.takeFailure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("more parameters than the 64 the host takes"), std::string::npos)
      << *failure;
  EXPECT_FALSE(effect_.takeFailure().has_value());

  // What was declared before is whole: the last one reads as declared.
  PF_ParamDef value;
  // kMaxParams - 1 is the last valid index, and kMaxParams itself is already out of range.
  ASSERT_EQ(checkout(EffectInstance::kMaxParams - 1, 0, &value), PF_Err_NONE);
  EXPECT_EQ(value.param_type, PF_Param_FLOAT_SLIDER);
  EXPECT_EQ(checkout(EffectInstance::kMaxParams, 0, &value), PF_Err_INVALID_INDEX);
}

// At scale 3000 a frame spans 100 units: 399 still reads frame 3, and 400 reads frame 4. Time 500
// asks for frame 5 of a 5-frame clip, and negative times give no frame, so their checkouts succeed
// with null data and zero sizes. At scale 30, time 2 is the same instant as 200/3000, which is
// frame 2. The 0x5A fill exposes any field that checkout leaves unset.
TEST_F(EffectInstanceTest, LayersShowTheFrameAtTheTimeAndNothingOutside) {
  struct Case {
    PF_ParamIndex index;
    A_long time;
    A_u_long scale;
    int frame;  // -1: no pixels
  } cases[] = {
      {0, 0, 3000, 0},    {0, 300, 3000, 3}, {0, 399, 3000, 3},          {0, 400, 3000, 4},
      {0, 500, 3000, -1}, {0, -1, 3000, -1}, {1, 200, 3000, 2},          {1, -300, 3000, -1},
      {1, 2, 30, 2},      {1, 5, 30, -1},    {0, -2147483647, 3000, -1},
  };
  for (const Case& c : cases) {
    PF_ParamDef def;
    std::memset(&def, 0x5A, sizeof def);
    ASSERT_EQ(checkout(c.index, c.time, &def, c.scale), PF_Err_NONE);
    const PixelWorld* expected = c.frame < 0 ? nullptr : own_->frame(c.frame).get();
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(def.u.ld.data),
              expected ? expected->data() : nullptr)
        << "index " << c.index << " time " << c.time;
    EXPECT_EQ(def.u.ld.width, expected ? 6 : 0);
    EXPECT_EQ(def.u.ld.rowbytes, expected ? expected->rowBytes() : 0);
    EXPECT_EQ(callbacks_.checkin_param(effect_.effectRef(), &def), PF_Err_NONE);
  }
  // Every checkout was checked in, including the ones that carried no pixels.
  EXPECT_EQ(effect_.outstandingCheckouts(), 0u);
}

// The bound layer has only 2 frames. Time 100 reads its frame 1, with rows padded by 7 pixels, and
// time 200 is past its end, so it gets null data rather than an error. Index 2 is a slider, so
// binding a layer there throws.
TEST_F(EffectInstanceTest, BoundLayerMayBeShorterThanTheClip) {
  const auto other = layerOf("other", 2, 9, 7);
  effect_.bindLayer(1, other);
  PF_ParamDef def;
  ASSERT_EQ(checkout(1, 100, &def), PF_Err_NONE);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(def.u.ld.data), other->frame(1)->data());
  EXPECT_EQ(callbacks_.checkin_param(effect_.effectRef(), &def), PF_Err_NONE);
  EXPECT_EQ(def.u.ld.rowbytes, (6 + 7) * 4);
  ASSERT_EQ(checkout(1, 200, &def), PF_Err_NONE);
  EXPECT_EQ(def.u.ld.data, nullptr);
  EXPECT_THROW(effect_.bindLayer(2, other), HostError);
}

// Until bound, a checkout returns the declared values at any time. Keys are given as frame:value.
// At time 150 (position 1.5), the slider lies 0.25 of the way from key 1 to key 3, giving 0.3. The
// point lies 0.375 of the way from key 0 to key 4, giving x = 10 + 10 * 0.375 = 13.75 and y = 20 -
// 40 * 0.375 = 5. Before the first key the first value holds, and after the last key the last
// value holds.
TEST_F(EffectInstanceTest, SlidersAndPointsFollowKeyframesAtAnyTime) {
  PF_ParamDef def;
  ASSERT_EQ(checkout(2, 12345, &def), PF_Err_NONE);
  EXPECT_EQ(def.u.fs_d.value, 0.25);  // the declared value until bound
  EXPECT_EQ(def.u.fs_d.valid_max, 1.0f);
  ASSERT_EQ(checkout(3, -700, &def), PF_Err_NONE);
  EXPECT_EQ(def.u.td.x_value, 3 << 16);
  EXPECT_EQ(def.u.td.y_value, 1 << 15);

  effect_.bindSlider(2, parseScalarTrack("1:0.2,3:0.6", "--intensity"));
  effect_.bindPoint(3, parsePointTrack("0:10,20;4:20,-20", "--center"));
  struct Case {
    A_long time;
    double intensity;
    PF_Fixed x;
    PF_Fixed y;
  } cases[] = {
      {-1000, 0.2, 10 << 16, 20 << 16},
      {100, 0.2, static_cast<PF_Fixed>(12.5 * 65536), 10 << 16},
      {150, 0.2 + (0.6 - 0.2) * 0.25, static_cast<PF_Fixed>(13.75 * 65536),
       static_cast<PF_Fixed>(5 * 65536)},
      {300, 0.6, static_cast<PF_Fixed>(17.5 * 65536), -(10 << 16)},
      {100000, 0.6, 20 << 16, -(20 << 16)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(checkout(2, c.time, &def), PF_Err_NONE);
    EXPECT_EQ(def.u.fs_d.value, c.intensity) << c.time;
    ASSERT_EQ(checkout(3, c.time, &def), PF_Err_NONE);
    EXPECT_EQ(def.u.td.x_value, c.x) << c.time;
    EXPECT_EQ(def.u.td.y_value, c.y) << c.time;
  }
}

// 1.5 exceeds the slider's valid_max of 1, and -0.1 falls below its zeroed minimum. 40000 does not
// fit the integer part of a 16.16 point. A track of the wrong kind is refused for each index,
// while -32768 and 32767.99 are accepted at the edges.
TEST_F(EffectInstanceTest, ValuesOutsideWhatAParameterTakesAreRefused) {
  EXPECT_THROW(effect_.bindSlider(2, parseScalarTrack("0:0.5,3:1.5", "--intensity")), HostError);
  EXPECT_THROW(effect_.bindSlider(2, parseScalarTrack("-0.1", "--intensity")), HostError);
  EXPECT_THROW(effect_.bindPoint(3, parsePointTrack("40000,0", "--center")), HostError);
  EXPECT_THROW(effect_.bindSlider(3, ScalarTrack(0.5)), HostError);
  EXPECT_THROW(effect_.bindPoint(2, PointTrack(PointValue{1, 1})), HostError);
  effect_.bindPoint(3, parsePointTrack("-32768,32767.99", "--center"));
}

// Only a definition that was handed out by checkout can be checked in, and only once. Both a
// stranger and a second checkin are refused.
TEST_F(EffectInstanceTest, CheckoutsAreTrackedUntilCheckedIn) {
  PF_ParamDef a;
  PF_ParamDef b;
  ASSERT_EQ(checkout(0, 0, &a), PF_Err_NONE);
  ASSERT_EQ(checkout(2, 0, &b), PF_Err_NONE);
  EXPECT_EQ(effect_.outstandingCheckouts(), 2u);
  PF_ParamDef never;
  EXPECT_EQ(callbacks_.checkin_param(effect_.effectRef(), &never), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(callbacks_.checkin_param(effect_.effectRef(), &a), PF_Err_NONE);
  EXPECT_EQ(callbacks_.checkin_param(effect_.effectRef(), &a), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(callbacks_.checkin_param(effect_.effectRef(), &b), PF_Err_NONE);
  EXPECT_EQ(effect_.outstandingCheckouts(), 0u);
}

// None of these is counted as outstanding: index 4 past the end, index -1, a scale of zero, and a
// null definition.
TEST_F(EffectInstanceTest, BadCheckoutsFailWithoutTrackingAnything) {
  PF_ParamDef def;
  EXPECT_EQ(checkout(4, 0, &def), PF_Err_INVALID_INDEX);
  EXPECT_EQ(checkout(-1, 0, &def), PF_Err_INVALID_INDEX);
  EXPECT_EQ(checkout(1, 0, &def, 0), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(checkout(1, 0, nullptr), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(effect_.outstandingCheckouts(), 0u);
}

// A 400-character result is cut to PF_MAX_EFFECT_MSG_LEN characters plus the terminating zero, and
// the byte after that stays '#'. The return value is the length that was written: 4 for "v3.x".
TEST(HostUtilities, SprintfIsBoundedToAMessage) {
  PF_UtilCallbacks* utils = utilCallbacks();
  char buffer[PF_MAX_EFFECT_MSG_LEN + 1 + 16];
  std::memset(buffer, '#', sizeof buffer);
  const std::string longText(400, 'a');
  EXPECT_EQ(utils->ansi.sprintf(buffer, "%s", longText.c_str()), PF_MAX_EFFECT_MSG_LEN);
  EXPECT_EQ(std::strlen(buffer), static_cast<std::size_t>(PF_MAX_EFFECT_MSG_LEN));
  EXPECT_EQ(buffer[PF_MAX_EFFECT_MSG_LEN + 1], '#');
  EXPECT_EQ(utils->ansi.sprintf(buffer, "v%d.%s", 3, "x"), 4);
  EXPECT_STREQ(buffer, "v3.x");
  char name[32];
  EXPECT_EQ(utils->ansi.strcpy(name, "Zoom Center"), name);
  EXPECT_STREQ(name, "Zoom Center");
}

// Frames drawn on request, recording which thread drew them and failing for
// frame 2, as a damaged file would.
class RecordingSource final : public FrameSource {
 public:
  // Eight frames of 4×2 pixels. decode stamps the frame index into the first 4 bytes of row 0, so
  // a checkout shows which frame it received.
  int frameCount() const override { return 8; }
  int width() const override { return 4; }
  int height() const override { return 2; }
  void decode(int index, PixelWorld& world) const override {
    if (index == 2) throw HostError("cannot read PNG 'clip/0002.png': the file ends early");
    std::memset(world.row(0), index, 4);
    (std::this_thread::get_id() == caller ? onCaller : onWorkers)++;
  }
  // Captured when the source is built on the test thread, so each decode can tell the caller's
  // thread from a worker.
  std::thread::id caller = std::this_thread::get_id();
  // These counters are mutable atomics because decode is const and runs on worker threads.
  mutable std::atomic<int> onCaller{0};
  mutable std::atomic<int> onWorkers{0};
};

// Rendering frame 7, a checkout at time 600 decodes frame 6 on the caller's thread. The three
// frames before it are queued on the pool, and the loop polls for them for up to 10 s. Decoding
// frame 2 throws, so its checkout fails without being tracked, and the message waits in
// takeFailure. The read-ahead is detached at the end, because effect_ outlives the local pool.
TEST_F(EffectInstanceTest, TrailCheckoutsReadEarlierFramesAheadAndReportUnreadableOnes) {
  auto source = std::make_shared<RecordingSource>();
  const auto layer = std::make_shared<const Layer>("clip", source, 7, 16);
  effect_.bindLayer(1, layer);
  WorkerPool pool(2);
  effect_.setTrailReadAhead(&pool, 3);
  effect_.setRenderingFrame(7);
  PF_ParamDef def;
  ASSERT_EQ(checkout(1, 600, &def), PF_Err_NONE);  // frame 6 of a render of frame 7
  EXPECT_EQ(static_cast<const std::uint8_t*>(static_cast<void*>(def.u.ld.data))[0], 6);
  EXPECT_EQ(callbacks_.checkin_param(effect_.effectRef(), &def), PF_Err_NONE);
  for (int i = 0; i < 1000 && source->onWorkers < 3; ++i) usleep(10000);
  EXPECT_EQ(source->onWorkers, 3);  // frames 5, 4 and 3, read ahead
  EXPECT_EQ(source->onCaller, 1);   // frame 6, asked for

  // An unreadable frame fails its checkout; the reason waits for the host.
  ASSERT_NE(checkout(1, 200, &def), PF_Err_NONE);
  const std::optional<std::string> failure = effect_.takeFailure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("clip/0002.png"), std::string::npos) << *failure;
  EXPECT_FALSE(effect_.takeFailure().has_value());
  EXPECT_EQ(effect_.outstandingCheckouts(), 0u);
  effect_.setTrailReadAhead(nullptr, 0);
}

// With scale 3000 and step 100, frameIndexAt rounds down: -1 and -100 both fall in frame -1, and
// -101 falls in frame -2. A scale of 0 gives no answer. The constructor refuses zero frames, a
// zero step, and 100000 × 100000 = 1e10 units, which is more than 32-bit time holds.
TEST(Timeline, CountsTimeLikeTheHost) {
  const Timeline t(8, 3000, 100);
  EXPECT_EQ(t.timeOfFrame(5), 500);
  EXPECT_EQ(t.totalTime(), 800);
  EXPECT_EQ(*t.frameIndexAt(-1, 3000), -1);
  EXPECT_EQ(*t.frameIndexAt(-100, 3000), -1);
  EXPECT_EQ(*t.frameIndexAt(-101, 3000), -2);
  EXPECT_EQ(*t.frameIndexAt(7, 30), 7);  // another scale, same instant
  EXPECT_DOUBLE_EQ(*t.framePosition(250, 3000), 2.5);
  EXPECT_FALSE(t.frameIndexAt(0, 0).has_value());
  EXPECT_THROW(Timeline(0, 30, 1), HostError);
  EXPECT_THROW(Timeline(10, 30, 0), HostError);
  EXPECT_THROW(Timeline(100000, 30, 100000), HostError);  // duration past 32-bit time
}

}  // namespace
