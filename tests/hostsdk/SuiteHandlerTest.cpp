/*
 * Tests AEGP_SuiteHandler against FakeEffectHost, which logs each acquire and release and counts
 * suites not yet released. The handler acquires a suite through the basic suite only when its
 * accessor is first called, and hands out the cached pointer on later calls. Its destructor
 * releases each acquired suite once, in acquisition order. A null basic suite, a suite the host
 * lacks, or a null pointer from the host raises AEGP_SuiteException carrying
 * PF_Err_BAD_CALLBACK_PARAM (516). Every test ends with no suite left outstanding.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "FakeEffectHost.h"
#include "HostSdk/SuiteHandler.h"

namespace {

using fakehost::FakeEffectHost;

TEST(SuiteHandler, AcquiresOnFirstUseAndReleasesOnce) {
  FakeEffectHost host;
  {
    AEGP_SuiteHandler suites(&host.basic);
    // Construction alone acquires nothing.
    EXPECT_TRUE(host.log.empty()) << "nothing is acquired before it is used";
    EXPECT_EQ(suites.WorldTransformSuite1(), &host.worldTransformSuite);
    // The second call reuses the cached pointer, so the log below shows only one acquire for this
    // suite.
    EXPECT_EQ(suites.WorldTransformSuite1(), &host.worldTransformSuite);
    EXPECT_EQ(suites.MemorySuite1(), &host.memorySuite);
    EXPECT_EQ(host.OutstandingSuites(), 2);
  }
  // Leaving the scope released both suites, each once, in the order they were acquired.
  EXPECT_EQ(host.log, (std::vector<std::string>{
                          "acquire PF World Transform Suite 1", "acquire AEGP Memory Suite 1",
                          "release PF World Transform Suite 1", "release AEGP Memory Suite 1"}));
}

TEST(SuiteHandler, EachAccessorHandsOutItsOwnSuite) {
  FakeEffectHost host;
  AEGP_SuiteHandler suites(&host.basic);
  EXPECT_EQ(suites.UtilitySuite11(), &host.utilitySuite);
  EXPECT_EQ(suites.PixelFormatSuite1(), &host.pixelFormatSuite);
  EXPECT_EQ(suites.WorldTransformSuite1(), &host.worldTransformSuite);
  EXPECT_EQ(suites.MemorySuite1(), &host.memorySuite);
}

TEST(SuiteHandler, NullBasicSuiteRaises516) {
  try {
    // The handler is constructed with no basic suite to acquire through.
    AEGP_SuiteHandler suites(nullptr);
    FAIL() << "no exception";
  } catch (const AEGP_SuiteException& e) {
    EXPECT_EQ(e.err(), PF_Err_BAD_CALLBACK_PARAM);
  }
}

TEST(SuiteHandler, MissingSuiteRaises516AndReleasesWhatWasAcquired) {
  FakeEffectHost host;
  // The fake now refuses this one suite.
  host.missingSuites.insert(kPFWorldTransformSuite);
  try {
    AEGP_SuiteHandler suites(&host.basic);
    // Acquiring the memory suite first leaves something that must be released when the later
    // acquire fails.
    suites.MemorySuite1();
    suites.WorldTransformSuite1();
    FAIL() << "no exception";
  } catch (const AEGP_SuiteException& e) {
    EXPECT_EQ(e.err(), PF_Err_BAD_CALLBACK_PARAM);
  }
  EXPECT_EQ(host.OutstandingSuites(), 0);
  // The refused suite was never acquired, so only the memory suite appears among the releases.
  EXPECT_EQ(host.LogMatching("release"), std::vector<std::string>{"release AEGP Memory Suite 1"});
}

TEST(SuiteHandler, HostThatGivesNullRaises516AndIsBalanced) {
  FakeEffectHost host;
  host.acquireGivesNull = true;
  AEGP_SuiteHandler suites(&host.basic);
  EXPECT_THROW(suites.UtilitySuite11(), AEGP_SuiteException);
  // The handler is still alive here, yet the count is already zero.
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

TEST(SuiteHandler, ForeignExceptionStillReleases) {
  FakeEffectHost host;
  // The throw unwinds the handler's scope, and its destructor must still release the utility
  // suite.
  EXPECT_THROW(
      {
        AEGP_SuiteHandler suites(&host.basic);
        suites.UtilitySuite11();
        throw std::runtime_error("unrelated failure");
      },
      std::runtime_error);
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

}  // namespace
