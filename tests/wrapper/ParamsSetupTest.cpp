/*
 * Checks that ParamsSetup declares its four parameters to the fake host in order. Each stored
 * record must match, byte for byte, one built by hand from zeroed memory. The float bit helpers
 * pin the slider defaults to exact bit patterns. A parameterised test fails the host's add-param
 * call at each position to show that the error returns at once and num_params is left untouched.
 */
#include <cstring>

#include "PluginFixture.h"

namespace {

// memcpy reinterprets the float's bits without breaking aliasing rules; FloatFromBits does the
// reverse.
uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The records the host must receive, built from zero bytes field by field.
std::vector<fakehost::ParamBytes> ExpectedRecords() {
  PF_ParamDef defs[4];
  // Zeroing first makes padding and unset fields compare equal with what the plug-in sends.
  std::memset(defs, 0, sizeof defs);

  defs[0].uu.id = 1;
  defs[0].param_type = PF_Param_LAYER;
  std::strcpy(defs[0].name, "Source layer");
  defs[0].u.ld.dephault = -1;

  const char* sliderLabels[] = {"Drelix intensity", "Zoom Intensity"};
  const uint32_t sliderDefaults[] = {0x3F4CCCCDu, 0};
  for (int i = 0; i < 2; ++i) {
    PF_ParamDef& def = defs[1 + i];
    def.uu.id = 2 + i;
    def.param_type = PF_Param_FLOAT_SLIDER;
    std::strcpy(def.name, sliderLabels[i]);
    def.u.fs_d.valid_max = 1.0f;
    def.u.fs_d.slider_max = 1.0f;
    def.u.fs_d.dephault = FloatFromBits(sliderDefaults[i]);
    // The double held by the first slider equals its float default widened, not the double nearest
    // 0.8.
    def.u.fs_d.value = i == 0 ? 0.800000011920928955078125 : 0.0;
    def.u.fs_d.precision = 1;
    def.u.fs_d.curve_tolerance = FloatFromBits(0x3D4CCCCDu);
  }

  defs[3].uu.id = 4;
  defs[3].param_type = PF_Param_POINT;
  std::strcpy(defs[3].name, "Zoom Center");
  defs[3].u.td.restrict_bounds = 1;

  std::vector<fakehost::ParamBytes> records(4);
  for (int i = 0; i < 4; ++i) std::memcpy(records[i].data(), &defs[i], sizeof defs[i]);
  return records;
}

PF_ParamDef AsRecord(const fakehost::ParamBytes& bytes) {
  PF_ParamDef def;
  std::memcpy(&def, bytes.data(), sizeof def);
  return def;
}

TEST_F(PluginTest, DeclaresTheFourParametersByteForByte) {
  // Set to a value no run could leave, so the check below shows that ParamsSetup itself wrote 5.
  host.out_data.num_params = -7;
  EXPECT_EQ(ParamsSetup(&host.in_data, &host.out_data, nullptr, nullptr), PF_Err_NONE);

  // Each declaration is logged with index -1, in id order from 1 to 4.
  EXPECT_EQ(host.LogMatching("add_param"),
            (std::vector<std::string>{"add_param -1 id 1", "add_param -1 id 2", "add_param -1 id 3",
                                      "add_param -1 id 4"}));
  EXPECT_EQ(host.LogMatching("strcpy"),
            (std::vector<std::string>{"strcpy Source layer", "strcpy Drelix intensity",
                                      "strcpy Zoom Intensity", "strcpy Zoom Center"}));
  const auto expected = ExpectedRecords();
  ASSERT_EQ(host.declared.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host.declared[i], expected[i]) << "record of parameter " << i + 1;
  }
  EXPECT_EQ(host.out_data.num_params, 5);
}

TEST_F(PluginTest, IntensityDefaultIsTheFloatNearestPointEight) {
  ParamsSetup(&host.in_data, &host.out_data, nullptr, nullptr);
  ASSERT_GE(host.declared.size(), 2u);
  const PF_FloatSliderDef slider = AsRecord(host.declared[1]).u.fs_d;
  EXPECT_EQ(BitsOf(slider.dephault), 0x3F4CCCCDu);
  EXPECT_EQ(slider.value, 0.800000011920928955078125);
  EXPECT_NE(slider.value, 0.8) << "not the double nearest 0.8";
  // The double value equals the widened float default, so both fields hold the same number.
  EXPECT_EQ(static_cast<double>(slider.dephault), slider.value);
  EXPECT_EQ(BitsOf(slider.curve_tolerance), 0x3D4CCCCDu);
}

class FailingAddParam : public PluginTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailingAddParam, ReturnsTheHostsErrorAtOnce) {
  const int failingCall = GetParam();
  host.failAddParamAtCall = failingCall;
  host.addParamError = 1234;
  host.out_data.num_params = -7;

  EXPECT_EQ(ParamsSetup(&host.in_data, &host.out_data, nullptr, nullptr), 1234);
  // Failing at call n leaves n calls logged and n - 1 records declared, so nothing is declared
  // after the error.
  EXPECT_EQ(host.LogMatching("add_param").size(), static_cast<size_t>(failingCall));
  EXPECT_EQ(host.declared.size(), static_cast<size_t>(failingCall - 1));
  EXPECT_EQ(host.out_data.num_params, -7);
}

INSTANTIATE_TEST_SUITE_P(ParamsSetup, FailingAddParam, ::testing::Values(1, 2, 3, 4));

}  // namespace
