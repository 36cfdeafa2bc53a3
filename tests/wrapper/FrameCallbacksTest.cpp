/*
 * Tests the three callbacks the plug-in hands the engine. GetSourceFrame checks out the source
 * layer at a frame offset from the current time, ReleaseSourceFrame checks it back in through the
 * returned handle, and GetFrameParameters checks out the centre, intensity and zoom parameters in
 * turn. The fake host logs each checkout with its time, step and scale, and each checkin; its
 * hooks let a test make single checkouts or checkins fail. The checks cover which outputs each
 * path writes, how a failure cleans up, and that nothing stays checked out.
 */
#include <cstring>

#include "PluginFixture.h"

namespace {

using Log = std::vector<std::string>;

// Fills only the layer fields the source frame callback reads back.
PF_ParamDef LayerRecord(PF_Pixel* data, A_long rowbytes, A_long width, A_long height) {
  PF_ParamDef def{};
  def.u.ld.data = data;
  def.u.ld.rowbytes = rowbytes;
  def.u.ld.width = width;
  def.u.ld.height = height;
  return def;
}

PF_ParamDef SliderRecord(double value) {
  PF_ParamDef def{};
  def.u.fs_d.value = value;
  return def;
}

PF_ParamDef PointRecord(PF_Fixed x, PF_Fixed y) {
  PF_ParamDef def{};
  def.u.td.x_value = x;
  def.u.td.y_value = y;
  return def;
}

class FrameCallbacks : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // With time 1000 and step 100, an offset of -3 gives a checkout time of 1000 + (-3)(100) =
    // 700, as the log below expects.
    host.in_data.current_time = 1000;
    host.in_data.time_step = 100;
    host.in_data.time_scale = 2400;
  }

  // Sentinels show which outputs a call wrote.
  int width = -11, height = -12, rowBytes = -13;
  // These pointer sentinels point at members, so they are non-null and distinct from any pixel
  // buffer; a write of null or of layer pixels is then seen.
  void* pixels = &width;
  void* frameHandle = &height;
  PF_Pixel layerPixels[6]{};
};

TEST_F(FrameCallbacks, SourceFrameIsCheckedOutAtItsTimeAndCheckedIn) {
  host.checkoutValues[SOURCE_LAYER] = LayerRecord(layerPixels, -12, 3, 2);
  ASSERT_EQ(GetSourceFrame(&host.in_data, -3, &width, &height, &rowBytes, &pixels, &frameHandle), 0);
  EXPECT_EQ(host.log, Log{"checkout 1 t 700 step 100 scale 2400"});
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(rowBytes, -12) << "a negative stride passes unchanged";
  EXPECT_EQ(pixels, layerPixels);
  ASSERT_NE(frameHandle, nullptr);
  // The handle is the host's own checked-out record, which ReleaseSourceFrame hands back at
  // checkin.
  EXPECT_EQ(host.checkedOut.count(static_cast<PF_ParamDef*>(frameHandle)), 1u);

  EXPECT_EQ(ReleaseSourceFrame(&host.in_data, frameHandle), 0);
  EXPECT_TRUE(host.checkedOut.empty());
  EXPECT_EQ(host.log.back(), "checkin");
}

TEST_F(FrameCallbacks, CheckoutTimesFollowTheStepsSign) {
  // A negative step turns the offset around: 1000 + (-3)(-100) = 1300, while an offset of 0 stays
  // at 1000.
  host.in_data.time_step = -100;
  GetSourceFrame(&host.in_data, -3, &width, &height, &rowBytes, &pixels, &frameHandle);
  ReleaseSourceFrame(&host.in_data, frameHandle);
  GetSourceFrame(&host.in_data, 0, &width, &height, &rowBytes, &pixels, &frameHandle);
  ReleaseSourceFrame(&host.in_data, frameHandle);
  EXPECT_EQ(host.LogMatching("checkout"), (Log{"checkout 1 t 1300 step -100 scale 2400",
                                               "checkout 1 t 1000 step -100 scale 2400"}));
}

TEST_F(FrameCallbacks, LayerWithoutPixelsIsNoFailure) {
  // A layer with null data gives a zero-sized frame and still succeeds; the stride is not written
  // on this path.
  host.checkoutValues[SOURCE_LAYER] = LayerRecord(nullptr, 40, 10, 10);
  ASSERT_EQ(GetSourceFrame(&host.in_data, -1, &width, &height, &rowBytes, &pixels, &frameHandle), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(rowBytes, -13) << "left as it was";
  // The layer is still checked out in this case, so the release must check it in.
  EXPECT_EQ(ReleaseSourceFrame(&host.in_data, frameHandle), 0);
  EXPECT_TRUE(host.checkedOut.empty());
}

TEST_F(FrameCallbacks, FailedCheckoutFreesItsRecordAndWritesNothing) {
  // A failed checkout returns -1, nulls the handle and skips checkin, since nothing is held.
  host.onCheckout = [](PF_ParamIndex, A_long, PF_ParamDef*) { return PF_Err_INVALID_INDEX; };
  EXPECT_EQ(GetSourceFrame(&host.in_data, -1, &width, &height, &rowBytes, &pixels, &frameHandle), -1);
  EXPECT_EQ(frameHandle, nullptr);
  EXPECT_EQ(width, -11);
  EXPECT_EQ(height, -12);
  EXPECT_EQ(rowBytes, -13);
  EXPECT_EQ(pixels, &width);
  EXPECT_EQ(host.LogMatching("checkin").size(), 0u);
  // The record's memory is checked by the leak sanitizer.
}

TEST_F(FrameCallbacks, FailedCheckinStillFreesTheRecord) {
  host.onCheckin = [](PF_ParamDef*) { return PF_Err_BAD_CALLBACK_PARAM; };
  ASSERT_EQ(GetSourceFrame(&host.in_data, 0, &width, &height, &rowBytes, &pixels, &frameHandle), 0);
  // The refused checkin shows as -1, yet the record is still freed.
  EXPECT_EQ(ReleaseSourceFrame(&host.in_data, frameHandle), -1);
}

TEST_F(FrameCallbacks, RecordIsClearedBeforeCheckout) {
  bool sawOnlyZeros = false;
  // The record the host receives is compared with a value-initialised one, so leftover bytes in
  // the fresh allocation would be seen.
  host.onCheckout = [&](PF_ParamIndex, A_long, PF_ParamDef* def) {
    const PF_ParamDef zero{};
    sawOnlyZeros = std::memcmp(def, &zero, sizeof zero) == 0;
    return PF_Err_NONE;
  };
  GetSourceFrame(&host.in_data, 0, &width, &height, &rowBytes, &pixels, &frameHandle);
  ReleaseSourceFrame(&host.in_data, frameHandle);
  EXPECT_TRUE(sawOnlyZeros);
  sawOnlyZeros = false;
  float a, b, c, d;
  // The same clearing holds for each of the parameter reads.
  GetFrameParameters(&host.in_data, 0, &a, &b, &c, &d);
  EXPECT_TRUE(sawOnlyZeros);
}

TEST_F(FrameCallbacks, FrameParametersAreReadInFixedOrderAtOneTime) {
  host.checkoutValues[ZOOM_CENTER] = PointRecord(6586368, 1327104);  // (100.5, 20.25) px
  host.checkoutValues[INTENSITY_SLIDER] = SliderRecord(static_cast<double>(0.8f));
  host.checkoutValues[ZOOM_SLIDER] = SliderRecord(0.25);
  float intensity = -1, zoom = -1, x = -1, y = -1;

  EXPECT_EQ(GetFrameParameters(&host.in_data, -2, &intensity, &zoom, &x, &y), 0);
  // All three reads use one time, here 1000 + (-2)(100) = 800, in the order centre, intensity,
  // zoom, each checked in before the next checkout.
  EXPECT_EQ(host.log, (Log{"checkout 4 t 800 step 100 scale 2400", "checkin",
                           "checkout 2 t 800 step 100 scale 2400", "checkin",
                           "checkout 3 t 800 step 100 scale 2400", "checkin"}));
  // The centre comes back as the raw fixed value turned into a float, not divided down to pixels.
  EXPECT_EQ(x, 6586368.0f);
  EXPECT_EQ(y, 1327104.0f);
  // 0.8f widened to double narrows back to the same float exactly.
  EXPECT_EQ(intensity, 0.8f);
  EXPECT_EQ(zoom, 0.25f);
}

TEST_F(FrameCallbacks, CentreAbove256PixelsKeeps24SignificantBits) {
  // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 2^24, which at 65536 per pixel
  // is 256 pixels, the bound in the test name.
  host.checkoutValues[ZOOM_CENTER] = PointRecord(16777217, -16777217);
  float intensity, zoom, x, y;
  GetFrameParameters(&host.in_data, 0, &intensity, &zoom, &x, &y);
  EXPECT_EQ(x, 16777216.0f);
  EXPECT_EQ(y, -16777216.0f);
}

struct CascadeCase {
  const char* name;
  PF_ParamIndex failingCheckout;  // 0: none
  PF_ParamIndex failingCheckin;   // 0: none
  Log expectedLog;
  float intensity, zoom, x, y;
};

void PrintTo(const CascadeCase& c, std::ostream* os) { *os << c.name; }

class FrameParameterFailures : public FrameCallbacks,
                               public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(FrameParameterFailures, FailedCheckoutZeroesItselfAndEverythingAfter) {
  const CascadeCase& c = GetParam();
  host.in_data.time_step = 1;
  host.in_data.current_time = 0;
  host.onCheckout = [&](PF_ParamIndex index, A_long, PF_ParamDef* def) {
    if (index == c.failingCheckout) return PF_Err_INVALID_INDEX;
    // Storing the index in the record lets the checkin hook tell which parameter is being
    // returned.
    def->uu.id = index;
    // 65536 and 131072 are 1.0 and 2.0 pixels in 16.16 fixed point, and come back unscaled.
    if (index == ZOOM_CENTER) def->u.td = PF_PointDef{65536, 131072, 0, 0, 0};
    if (index == INTENSITY_SLIDER) def->u.fs_d.value = 0.5;
    if (index == ZOOM_SLIDER) def->u.fs_d.value = 0.75;
    return PF_Err_NONE;
  };
  host.onCheckin = [&](PF_ParamDef* def) {
    return def->uu.id == c.failingCheckin ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_NONE;
  };
  float intensity = -1, zoom = -1, x = -1, y = -1;

  // Any failure, at checkout or checkin, makes the whole call return -1.
  EXPECT_EQ(GetFrameParameters(&host.in_data, 0, &intensity, &zoom, &x, &y), -1);
  EXPECT_EQ(host.log, c.expectedLog);
  // A failed checkout zeroes that parameter and every one read after it, while those read before
  // keep their values; a failed checkin loses nothing and the reads go on.
  EXPECT_EQ(intensity, c.intensity);
  EXPECT_EQ(zoom, c.zoom);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_TRUE(host.checkedOut.empty()) << "nothing stays checked out";
}

const char* const kOut4 = "checkout 4 t 0 step 1 scale 2400";
const char* const kOut2 = "checkout 2 t 0 step 1 scale 2400";
const char* const kOut3 = "checkout 3 t 0 step 1 scale 2400";

// The failing intensity checkout, second in order, keeps the centre (65536, 131072) but zeroes
// intensity and also zoom, which is never checked out. The checkin cases log all three checkouts
// and checkins and deliver every value.
INSTANTIATE_TEST_SUITE_P(
    Cascade, FrameParameterFailures,
    ::testing::Values(
        CascadeCase{"ZoomCenterCheckout", ZOOM_CENTER, 0, {kOut4}, 0, 0, 0, 0},
        CascadeCase{"IntensityCheckout", INTENSITY_SLIDER, 0, {kOut4, "checkin", kOut2}, 0, 0,
                    65536, 131072},
        CascadeCase{"ZoomSliderCheckout", ZOOM_SLIDER, 0,
                    {kOut4, "checkin", kOut2, "checkin", kOut3}, 0.5f, 0, 65536, 131072},
        CascadeCase{"ZoomCenterCheckinGoesOn", 0, ZOOM_CENTER,
                    {kOut4, "checkin", kOut2, "checkin", kOut3, "checkin"}, 0.5f, 0.75f, 65536,
                    131072},
        CascadeCase{"ZoomSliderCheckin", 0, ZOOM_SLIDER,
                    {kOut4, "checkin", kOut2, "checkin", kOut3, "checkin"}, 0.5f, 0.75f, 65536,
                    131072}),
    [](const ::testing::TestParamInfo<CascadeCase>& info) { return info.param.name; });

}  // namespace
