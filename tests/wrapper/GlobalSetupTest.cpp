/*
 * Tests the About and GlobalSetup handlers against the fake host's log. GlobalSetup registers the
 * plug-in through the utility suite, starts the engine, resets the stored frame geometry, sets the
 * version and, under Premiere, declares its pixel formats. Each table case takes a suite away or
 * makes a release fail, and checks that later steps still run and that the failure reaches the
 * user through return_msg while the call still returns PF_Err_NONE. A refusing engine, in
 * contrast, fails the setup itself with an error code chosen from errno.
 */
#include <cerrno>
#include <cstring>

#include "PluginFixture.h"

namespace {

using Log = std::vector<std::string>;

TEST_F(PluginTest, AboutWritesTheAboutTextThroughTheHostsSprintf) {
  EXPECT_EQ(About(&host.in_data, &host.out_data, nullptr, nullptr), PF_Err_NONE);
  EXPECT_STREQ(host.out_data.return_msg, "Tamsor Drelix FX v 1.0");
  EXPECT_EQ(host.log, Log{"sprintf Tamsor Drelix FX v 1.0"});
  // About leaves out_flags at zero; the error flag is set only by the failures tested below.
  EXPECT_EQ(host.out_data.out_flags, 0);
}

// The utility suite is held only around the registration, acquired and released within one step.
const Log kRegistration = {"acquire AEGP Utility Suite 11", "register TamsorDrelixLite refcon null",
                           "release AEGP Utility Suite 11"};
// The format list is cleared before the four are added, so only these stay declared.
const Log kPremiereFormats = {"acquire PF Pixel Format Suite 1", "clear formats",
                              "add format 0x61795556",           "add format 0x61724742",
                              "add format 0x61797576",           "add format 0x61726762",
                              "release PF Pixel Format Suite 1"};

Log Concat(std::initializer_list<Log> parts) {
  Log all;
  for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct SetupCase {
  const char* name;
  A_u_long applId;
  void (*breakHost)(fakehost::FakeEffectHost&);
  Log expectedLog;
  AEGP_PluginID expectedId;
  const char* expectedMessage;  // null: no error reported
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class GlobalSetupCase : public PluginTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(GlobalSetupCase, RegistersStartsTheEngineAndDeclaresFormats) {
  const SetupCase& c = GetParam();
  host.in_data.appl_id = c.applId;
  if (c.breakHost != nullptr) c.breakHost(host);
  // Seeding return_msg and the stored geometry shows what the handler writes: the geometry always
  // becomes -1, the message only on failure.
  std::strcpy(host.out_data.return_msg, "untouched");
  storedWidth = storedHeight = storedRowBytes = 123;

  EXPECT_EQ(GlobalSetup(&host.in_data, &host.out_data, nullptr, nullptr), PF_Err_NONE);

  EXPECT_EQ(host.log, c.expectedLog);
  EXPECT_EQ(pluginId, c.expectedId);
  // The engine is started once, with 0, even in the cases where suites fail.
  EXPECT_EQ(fakeengine::Recorded().initPlugin, std::vector<int>{0});
  EXPECT_EQ(storedWidth, -1);
  EXPECT_EQ(storedHeight, -1);
  EXPECT_EQ(storedRowBytes, -1);
  EXPECT_EQ(host.out_data.my_version, 0x00180001u);
  if (c.expectedMessage == nullptr) {
    EXPECT_EQ(host.out_data.out_flags, 0);
    EXPECT_STREQ(host.out_data.return_msg, "untouched");
  } else {
    EXPECT_EQ(host.out_data.out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(host.out_data.return_msg, c.expectedMessage);
  }
  // A refused release stays outstanding in the fake, so the count is checked only when releases
  // succeed.
  if (!host.releaseFails) {
    EXPECT_EQ(host.OutstandingSuites(), 0);
  }
}

const char* const kAcquireFailed = "Not able to acquire AEFX Suite.";

// Without the utility suite there is no registration, so the id keeps the fixture's 0 while later
// steps still run; under Premiere the formats are declared anyway. Without the basic suite nothing
// can be acquired, so the log stays empty.
INSTANTIATE_TEST_SUITE_P(
    Hosts, GlobalSetupCase,
    ::testing::Values(
        SetupCase{"AfterEffects", PF_APPL_ID_AFTER_EFFECTS, nullptr, kRegistration, 42, nullptr},
        SetupCase{"Premiere", PF_APPL_ID_PREMIERE, nullptr, Concat({kRegistration, kPremiereFormats}),
                  42, nullptr},
        SetupCase{"AfterEffectsWithoutUtilitySuite", PF_APPL_ID_AFTER_EFFECTS,
                  [](fakehost::FakeEffectHost& h) { h.missingSuites.insert(kAEGPUtilitySuite); },
                  Log{"refuse AEGP Utility Suite 11"}, 0, kAcquireFailed},
        SetupCase{"PremiereWithoutUtilitySuite", PF_APPL_ID_PREMIERE,
                  [](fakehost::FakeEffectHost& h) { h.missingSuites.insert(kAEGPUtilitySuite); },
                  Concat({{"refuse AEGP Utility Suite 11"}, kPremiereFormats}), 0, kAcquireFailed},
        SetupCase{"PremiereWithoutPixelFormatSuite", PF_APPL_ID_PREMIERE,
                  [](fakehost::FakeEffectHost& h) { h.missingSuites.insert(kPFPixelFormatSuite); },
                  Concat({kRegistration, {"refuse PF Pixel Format Suite 1"}}), 42, kAcquireFailed},
        SetupCase{"PremiereWithoutBasicSuite", PF_APPL_ID_PREMIERE,
                  [](fakehost::FakeEffectHost& h) { h.RemoveBasicSuite(); }, Log{}, 0, kAcquireFailed},
        SetupCase{"ReleaseRefused", PF_APPL_ID_AFTER_EFFECTS,
                  [](fakehost::FakeEffectHost& h) { h.releaseFails = true; },
                  Log{"acquire AEGP Utility Suite 11", "register TamsorDrelixLite refcon null",
                      "refuse release AEGP Utility Suite 11"},
                  42, "Not able to release AEFX Suite."}),
    [](const ::testing::TestParamInfo<SetupCase>& info) { return info.param.name; });

// A failed registration leaves the id as it was instead of resetting it to 0.
TEST_F(PluginTest, GlobalSetupWithoutRegistrationKeepsTheEarlierId) {
  pluginId = 5;
  host.missingSuites.insert(kAEGPUtilitySuite);
  GlobalSetup(&host.in_data, &host.out_data, nullptr, nullptr);
  EXPECT_EQ(pluginId, 5);
}

TEST_F(PluginTest, PremiereFormatsAreExactlyTheFourInOrder) {
  // Only Premiere declares formats, and they are kept in the order added.
  host.in_data.appl_id = PF_APPL_ID_PREMIERE;
  GlobalSetup(&host.in_data, &host.out_data, nullptr, nullptr);
  EXPECT_EQ(host.formats,
            (std::vector<PF_PixelFormat>{0x61795556u, 0x61724742u, 0x61797576u, 0x61726762u}));
}

struct EngineStartCase {
  const char* name;
  int refusalErrno;
  PF_Err expected;
};

class EngineThatCannotStart : public PluginTest,
                              public ::testing::WithParamInterface<EngineStartCase> {};

// An engine without its frame store refuses every frame after; the host must
// hear it at setup, not as renders that fail for no stated reason.
TEST_P(EngineThatCannotStart, FailsGlobalSetup) {
  // The engine refuses with -1 and leaves the errno chosen here; ENOMEM maps to
  // PF_Err_OUT_OF_MEMORY and any other errno to PF_Err_INTERNAL_STRUCT_DAMAGED.
  fakeengine::Recorded().initPluginResult = -1;
  fakeengine::Recorded().refusalErrno = GetParam().refusalErrno;
  EXPECT_EQ(GlobalSetup(&host.in_data, &host.out_data, nullptr, nullptr), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, EngineThatCannotStart,
    ::testing::Values(EngineStartCase{"OutOfMemory", ENOMEM, PF_Err_OUT_OF_MEMORY},
                      EngineStartCase{"Otherwise", EBUSY, PF_Err_INTERNAL_STRUCT_DAMAGED}),
    [](const ::testing::TestParamInfo<EngineStartCase>& info) { return info.param.name; });

}  // namespace
