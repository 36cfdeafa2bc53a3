/*
 * Drives AllocateLockedHandle and FreeLockedHandle against the fake host and checks them through
 * its call log and live block list. Each call acquires the memory suite, works under the plug-in's
 * id and releases the suite again in every case tested. Allocation runs new then lock, and freeing
 * runs unlock then free. A failed step undoes what came before it, or stops before the next step.
 */
#include "PluginFixture.h"

namespace {

using Log = std::vector<std::string>;
using fakehost::MemBlock;

// Handles from the fake host are pointers to its MemBlock records.
MemBlock* BlockOf(AEGP_MemHandle handle) { return reinterpret_cast<MemBlock*>(handle); }

TEST_F(PluginTest, AllocatesAZeroFilledLockedBlockUnderThePluginsId) {
  // Stands in for the id GlobalSetup would store; the log shows it as the block's owner.
  pluginId = 7;
  AEGP_MemHandle handle = nullptr;
  void* address = AllocateLockedHandle(64, &host.in_data, &handle);

  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(address, BlockOf(handle)->bytes.data());
  EXPECT_EQ(BlockOf(handle)->lockCount, 1);
  EXPECT_EQ(BlockOf(handle)->bytes, std::vector<unsigned char>(64, 0));
  EXPECT_EQ(host.log, (Log{"acquire AEGP Memory Suite 1", "new 64 owner 7 flags 1 'cannot alloc memory'",
                           "lock", "release AEGP Memory Suite 1"}));

  host.log.clear();
  FreeLockedHandle(&host.in_data, handle);
  EXPECT_EQ(host.log, (Log{"acquire AEGP Memory Suite 1", "unlock", "free",
                           "release AEGP Memory Suite 1"}));
  EXPECT_TRUE(host.liveBlocks.empty());
}

TEST_F(PluginTest, BlockBeforeGlobalSetupBelongsToIdZero) {
  AEGP_MemHandle handle = nullptr;
  AllocateLockedHandle(1, &host.in_data, &handle);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(BlockOf(handle)->owner, 0);
}

TEST_F(PluginTest, FailedAllocationReturnsNullWithoutLocking) {
  host.newMemError = 3;
  // Starts non-null so the test can show that a failed allocation writes null back.
  AEGP_MemHandle handle = reinterpret_cast<AEGP_MemHandle>(&host);
  EXPECT_EQ(AllocateLockedHandle(8, &host.in_data, &handle), nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(host.LogMatching("lock").empty());
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

TEST_F(PluginTest, FailedLockGivesTheBlockBack) {
  // The lock fails after new succeeded, so the block must be freed before null is returned.
  host.lockError = 5;
  AEGP_MemHandle handle = nullptr;
  EXPECT_EQ(AllocateLockedHandle(8, &host.in_data, &handle), nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(host.liveBlocks.empty()) << "no block is stranded";
  EXPECT_EQ(host.OutstandingSuites(), 0);
}

TEST_F(PluginTest, FailedUnlockKeepsTheBlock) {
  AEGP_MemHandle handle = nullptr;
  AllocateLockedHandle(8, &host.in_data, &handle);
  // Set after allocation so that only the unlock fails. The block then stays alive and free is
  // never called.
  host.unlockError = 2;
  FreeLockedHandle(&host.in_data, handle);
  EXPECT_EQ(host.liveBlocks.size(), 1u);
  EXPECT_TRUE(host.LogMatching("free").empty());
}

TEST_F(PluginTest, FreeingNullHandleAcquiresNothing) {
  FreeLockedHandle(&host.in_data, nullptr);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(PluginTest, HelpersRaise516WithoutSuites) {
  host.RemoveBasicSuite();
  AEGP_MemHandle handle = nullptr;
  EXPECT_THROW(AllocateLockedHandle(8, &host.in_data, &handle), AEGP_SuiteException);
  EXPECT_THROW(FreeLockedHandle(&host.in_data, nullptr), AEGP_SuiteException)
      << "the handler is built before the handle is looked at";

  // The basic suite is present here, so only the memory suite lookup fails, and the basic suite
  // must still be released.
  fakehost::FakeEffectHost withoutMemorySuite;
  withoutMemorySuite.missingSuites.insert(kAEGPMemorySuite);
  try {
    AllocateLockedHandle(8, &withoutMemorySuite.in_data, &handle);
    FAIL() << "no exception";
  } catch (const AEGP_SuiteException& e) {
    EXPECT_EQ(e.err(), PF_Err_BAD_CALLBACK_PARAM);
  }
  EXPECT_EQ(withoutMemorySuite.OutstandingSuites(), 0);
}

}  // namespace
