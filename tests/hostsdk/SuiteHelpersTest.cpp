/*
 * Tests AEFX_AcquireSuite and AEFX_ReleaseSuite, which reach suites through in_data. On success
 * they leave out_data untouched. On failure they return 516, OR PF_OutFlag_DISPLAY_ERROR_MESSAGE
 * into out_flags, and write either the caller's message or a default into return_msg. The fixture
 * seeds out_flags and return_msg first, so tests can tell an OR from an overwrite and a kept
 * message from a replaced one. Three parameterised cases break the host in different ways and
 * expect the same report.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FakeEffectHost.h"
#include "HostSdk/SuiteHelpers.h"

namespace {

using fakehost::FakeEffectHost;

class SuiteHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    host.out_data.out_flags = 0x1;  // an earlier flag must survive the OR
    // Success must leave this text as it is; a failed acquire replaces it.
    std::strcpy(host.out_data.return_msg, "earlier message");
  }
  FakeEffectHost host;
};

TEST_F(SuiteHelpers, AcquireAndReleaseLeaveOutDataAlone) {
  const void* suite = nullptr;
  EXPECT_EQ(AEFX_AcquireSuite(&host.in_data, &host.out_data, kAEGPUtilitySuite,
                              kAEGPUtilitySuiteVersion11, nullptr, &suite),
            PF_Err_NONE);
  EXPECT_EQ(suite, &host.utilitySuite);
  EXPECT_EQ(AEFX_ReleaseSuite(&host.in_data, &host.out_data, kAEGPUtilitySuite,
                              kAEGPUtilitySuiteVersion11, nullptr),
            PF_Err_NONE);
  EXPECT_EQ(host.out_data.out_flags, 0x1);
  EXPECT_STREQ(host.out_data.return_msg, "earlier message");
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

struct AcquireFailure {
  const char* name;
  // Puts the fake host into one failure state before the acquire.
  void (*breakHost)(FakeEffectHost&);
};

// Lets gtest print the case's name instead of the struct's raw bytes.
void PrintTo(const AcquireFailure& c, std::ostream* os) { *os << c.name; }

class AcquireFailures : public SuiteHelpers, public ::testing::WithParamInterface<AcquireFailure> {};

TEST_P(AcquireFailures, Report516WithFlagAndDefaultMessage) {
  GetParam().breakHost(host);
  // The non-null starting value shows that the helper itself writes null on failure.
  const void* suite = &host;  // must come back null
  EXPECT_EQ(AEFX_AcquireSuite(&host.in_data, &host.out_data, kPFPixelFormatSuite,
                              kPFPixelFormatSuiteVersion1, nullptr, &suite),
            PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(suite, nullptr);
  // The fixture's 0x1 survives because the error flag is ORed in, not assigned.
  EXPECT_EQ(host.out_data.out_flags, 0x1 | PF_OutFlag_DISPLAY_ERROR_MESSAGE);
  EXPECT_STREQ(host.out_data.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

// The name generator turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    HostSdk, AcquireFailures,
    ::testing::Values(
        AcquireFailure{"NoBasicSuite", [](FakeEffectHost& h) { h.RemoveBasicSuite(); }},
        AcquireFailure{"SuiteMissing", [](FakeEffectHost& h) { h.missingSuites.insert(kPFPixelFormatSuite); }},
        AcquireFailure{"HostGivesNull", [](FakeEffectHost& h) { h.acquireGivesNull = true; }}),
    [](const ::testing::TestParamInfo<AcquireFailure>& info) { return info.param.name; });

// A non-null message argument is written in place of the default text.
TEST_F(SuiteHelpers, CallerMessageReplacesTheDefault) {
  host.RemoveBasicSuite();
  const void* suite = nullptr;
  AEFX_AcquireSuite(&host.in_data, &host.out_data, kAEGPMemorySuite, kAEGPMemorySuiteVersion1,
                    "no memory suite", &suite);
  EXPECT_STREQ(host.out_data.return_msg, "no memory suite");
}

TEST_F(SuiteHelpers, OverlongMessageIsCutToFit) {
  host.RemoveBasicSuite();
  const std::string longMessage(1000, 'x');
  const void* suite = nullptr;
  AEFX_AcquireSuite(&host.in_data, &host.out_data, kAEGPMemorySuite, kAEGPMemorySuiteVersion1,
                    longMessage.c_str(), &suite);
  // A result of exactly PF_MAX_EFFECT_MSG_LEN characters means the 1000-character text was cut and
  // return_msg keeps room for its terminator.
  EXPECT_EQ(std::strlen(host.out_data.return_msg), size_t{PF_MAX_EFFECT_MSG_LEN});
}

TEST_F(SuiteHelpers, ReleaseFailureReports516WithReleaseMessage) {
  for (bool withoutBasicSuite : {false, true}) {
    // Each pass uses a new host rather than the fixture's, so there is no seeded flag and the
    // error flag is expected on its own.
    FakeEffectHost fresh;
    fresh.releaseFails = true;
    if (withoutBasicSuite) fresh.RemoveBasicSuite();
    EXPECT_EQ(AEFX_ReleaseSuite(&fresh.in_data, &fresh.out_data, kAEGPUtilitySuite,
                                kAEGPUtilitySuiteVersion11, nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(fresh.out_data.out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    // This is the release text even in the pass with no basic suite, where the helper cannot reach
    // a suite at all.
    EXPECT_STREQ(fresh.out_data.return_msg, "Not able to release AEFX Suite.");
  }
}

}  // namespace
