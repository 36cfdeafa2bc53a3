// The host's suites, memory blocks and world copy, called as a plug-in calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HostApp/HostError.h"
#include "HostApp/HostSuites.h"
#include "HostApp/WorldCopy.h"

using drelix::host::copyWorld;
using drelix::host::HostError;
using drelix::host::HostSuites;
using drelix::host::MemoryBlocks;

namespace {

// The out pointer is seeded with a non-null value, so a refusal that forgets to clear it is
// caught. On success, the pointer is cast to the suite type the caller names.
template <class Suite>
const Suite* acquire(const SPBasicSuite* basic, const char* name, int32_t version) {
  const void* suite = reinterpret_cast<const void*>(1);
  const SPErr err = basic->AcquireSuite(name, version, &suite);
  if (err != kSPNoError) {
    EXPECT_EQ(suite, nullptr) << name;
    return nullptr;
  }
  return static_cast<const Suite*>(suite);
}

// Only the Premiere application id offers the pixel-format suite. Clearing drops bgra, and the
// formats added afterwards are returned in the order they were added.
TEST(HostSuites, PixelFormatSuiteOnlyForPremiere) {
  for (const A_u_long appl : {PF_APPL_ID_AFTER_EFFECTS, PF_APPL_ID_PREMIERE}) {
    HostSuites host(appl);
    const auto* formats = acquire<PF_PixelFormatSuite1>(host.basicSuite(), kPFPixelFormatSuite,
                                                        kPFPixelFormatSuiteVersion1);
    EXPECT_EQ(formats != nullptr, appl == PF_APPL_ID_PREMIERE);
    if (formats == nullptr) continue;
    int ref = 0;
    formats->AddSupportedPixelFormat(&ref, PF_PixelFormat_bgra);
    formats->ClearSupportedPixelFormats(&ref);
    formats->AddSupportedPixelFormat(&ref, PF_PixelFormat_VUya);
    formats->AddSupportedPixelFormat(&ref, PF_PixelFormat_BGra);
    EXPECT_EQ(host.pixelFormats(&ref),
              (std::vector<PF_PixelFormat>{PF_PixelFormat_VUya, PF_PixelFormat_BGra}));
    // Releasing the suite keeps the acquisition count balanced before this host is destroyed.
    host.basicSuite()->ReleaseSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1);
  }
}

// Version 10 of the utility suite is refused, version 11 is given, and a null out pointer is a bad
// parameter. Each successful acquire counts once, a second release of the same suite fails, and
// what remains is reported by suite name and version.
TEST(HostSuites, AcquisitionsAreCountedAndUnknownSuitesRefused) {
  HostSuites host(PF_APPL_ID_AFTER_EFFECTS);
  const SPBasicSuite* basic = host.basicSuite();
  EXPECT_EQ(acquire<void>(basic, kAEGPUtilitySuite, 10), nullptr);
  EXPECT_EQ(acquire<void>(basic, "No Such Suite", 1), nullptr);
  EXPECT_EQ(basic->AcquireSuite(kAEGPUtilitySuite, 11, nullptr), kSPBadParameterError);
  ASSERT_NE(acquire<AEGP_UtilitySuite11>(basic, kAEGPUtilitySuite, 11), nullptr);
  ASSERT_NE(acquire<AEGP_MemorySuite1>(basic, kAEGPMemorySuite, 1), nullptr);
  EXPECT_EQ(host.unreleasedSuites().size(), 2u);
  EXPECT_EQ(basic->ReleaseSuite(kAEGPUtilitySuite, 11), kSPNoError);
  EXPECT_NE(basic->ReleaseSuite(kAEGPUtilitySuite, 11), kSPNoError);  // released once too often
  EXPECT_EQ(host.unreleasedSuites(), (std::map<std::string, int>{{"AEGP Memory Suite 1", 1}}));
  EXPECT_TRUE(basic->IsEqual("a", "a"));
  EXPECT_FALSE(basic->IsEqual("a", "b"));
}

// Ids are non-zero and distinct for each registration. A null name is refused and not recorded, so
// exactly the two named registrations remain, in call order.
TEST(HostSuites, RegistrationGivesDistinctIds) {
  HostSuites host(PF_APPL_ID_AFTER_EFFECTS);
  const auto* utility = acquire<AEGP_UtilitySuite11>(host.basicSuite(), kAEGPUtilitySuite, 11);
  ASSERT_NE(utility, nullptr);
  AEGP_PluginID first = 0;
  AEGP_PluginID second = 0;
  EXPECT_EQ(utility->AEGP_RegisterWithAEGP(nullptr, "One", &first), 0);
  EXPECT_EQ(utility->AEGP_RegisterWithAEGP(nullptr, "Two", &second), 0);
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(utility->AEGP_RegisterWithAEGP(nullptr, nullptr, &first), 0);
  ASSERT_EQ(host.registrations().size(), 2u);
  EXPECT_EQ(host.registrations()[0].first, "One");
}

// Creating a second HostSuites while the first is alive throws.
TEST(HostSuites, OnlyOneHostAtATime) {
  HostSuites host(PF_APPL_ID_AFTER_EFFECTS);
  EXPECT_THROW(HostSuites second(PF_APPL_ID_AFTER_EFFECTS), HostError);
}

// The block arrives zeroed even with AEGP_MemFlag_NONE, and it records plug-in id 7 as its owner.
// Freeing while locked, unlocking twice, freeing twice and locking a freed handle are each
// refused, and no block is left alive.
TEST(MemorySuite, BlocksAreZeroedLockedAndFreedOnce) {
  HostSuites host(PF_APPL_ID_AFTER_EFFECTS);
  const auto* memory = acquire<AEGP_MemorySuite1>(host.basicSuite(), kAEGPMemorySuite, 1);
  ASSERT_NE(memory, nullptr);
  AEGP_MemHandle handle = nullptr;
  ASSERT_EQ(memory->AEGP_NewMemHandle(7, "test", 100, AEGP_MemFlag_NONE, &handle), 0);
  ASSERT_NE(handle, nullptr);
  void* address = nullptr;
  ASSERT_EQ(memory->AEGP_LockMemHandle(handle, &address), 0);
  const std::vector<unsigned char> zeros(100, 0);
  EXPECT_EQ(std::memcmp(address, zeros.data(), 100), 0);
  std::memset(address, 0xFF, 100);
  AEGP_MemSize size = 0;
  EXPECT_EQ(memory->AEGP_GetMemHandleSize(handle, &size), 0);
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(host.memory().ownerOf(handle), 7);
  EXPECT_NE(memory->AEGP_FreeMemHandle(handle), 0);  // still locked
  EXPECT_EQ(memory->AEGP_UnlockMemHandle(handle), 0);
  EXPECT_NE(memory->AEGP_UnlockMemHandle(handle), 0);  // not locked any more
  EXPECT_EQ(memory->AEGP_FreeMemHandle(handle), 0);
  EXPECT_NE(memory->AEGP_FreeMemHandle(handle), 0);  // already freed
  EXPECT_NE(memory->AEGP_LockMemHandle(handle, &address), 0);
  EXPECT_EQ(host.memory().liveBlocks(), 0u);
}

// A request one byte over kMaxBlockBytes fails with out-of-memory and clears the handle, which was
// seeded non-null. A zero-byte block still locks to a non-null address, and a null out pointer is
// refused.
TEST(MemorySuite, OversizedAndZeroSizedRequests) {
  MemoryBlocks blocks;
  AEGP_MemHandle handle = reinterpret_cast<AEGP_MemHandle>(&blocks);
  EXPECT_EQ(blocks.create(1, "big", MemoryBlocks::kMaxBlockBytes + 1, AEGP_MemFlag_CLEAR, &handle),
            PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(handle, nullptr);
  ASSERT_EQ(blocks.create(1, nullptr, 0, AEGP_MemFlag_CLEAR, &handle), 0);
  void* address = nullptr;
  EXPECT_EQ(blocks.lock(handle, &address), 0);
  EXPECT_NE(address, nullptr);
  EXPECT_EQ(blocks.create(1, "x", 4, 0, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

// A world over its own buffer, rows padded by 2 pixels.
struct TestWorld {
  // Each row carries 2 pixels of padding: a 3-pixel row is 20 bytes, of which 12 are pixel data.
  TestWorld(int w, int h) : bytes(static_cast<std::size_t>((w + 2) * 4 * h), 0) {
    def.data = reinterpret_cast<PF_PixelPtr>(bytes.data());
    def.width = w;
    def.height = h;
    def.rowbytes = (w + 2) * 4;
  }
  // Returns the address of pixel (x, y): y * rowbytes + x * 4 bytes from the start of the buffer.
  unsigned char* at(int x, int y) { return bytes.data() + y * def.rowbytes + x * 4; }
  std::vector<unsigned char> bytes;
  PF_EffectWorld def{};
};

// The source padding is filled too, but only the 12 pixel bytes of each row are compared. The
// destination padding must stay 0.
TEST(WorldCopy, SameSizeCopiesEveryPixelAndNoPadding) {
  TestWorld src(3, 2);
  TestWorld dst(3, 2);
  for (std::size_t i = 0; i < src.bytes.size(); ++i)
    src.bytes[i] = static_cast<unsigned char>(i + 1);
  ASSERT_EQ(copyWorld(&src.def, &dst.def, nullptr, nullptr), PF_Err_NONE);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(std::memcmp(src.at(0, y), dst.at(0, y), 12), 0);
    EXPECT_EQ(dst.at(3, y)[0], 0);  // padding untouched
  }
}

// The expected table matches sampling each destination pixel at its centre. Row 1 of 3 maps to (1
// + 0.5) * 2 / 3 = 1.0, which is source row 1 (values 10 and 11), while column 1 of 4 maps to
// 0.75, which is source column 0.
TEST(WorldCopy, ScalesByNearestNeighbour) {
  TestWorld src(2, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) src.at(x, y)[1] = static_cast<unsigned char>(10 * y + x);
  }
  TestWorld up(4, 3);
  ASSERT_EQ(copyWorld(&src.def, &up.def, nullptr, nullptr), PF_Err_NONE);
  const int expected[3][4] = {{0, 0, 1, 1}, {10, 10, 11, 11}, {10, 10, 11, 11}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(up.at(x, y)[1], expected[y][x]) << x << "," << y;
  }
  TestWorld down(1, 1);
  ASSERT_EQ(copyWorld(&up.def, &down.def, nullptr, nullptr), PF_Err_NONE);
  EXPECT_EQ(down.at(0, 0)[1], 11);  // the source pixel under the centre
}

// Each PF_Rect is given as left, top, right, bottom, so from and to are single pixels at (2,1) and
// (0,3). Refused cases: a right edge of 5 on a 4-wide world, a rectangle with zero width, null
// pixel data, 8 rowbytes for 16 bytes of pixels, and a null source.
TEST(WorldCopy, RectanglesAndRefusals) {
  TestWorld src(4, 4);
  src.at(2, 1)[2] = 99;
  TestWorld dst(4, 4);
  PF_Rect from{2, 1, 3, 2};
  PF_Rect to{0, 3, 1, 4};
  ASSERT_EQ(copyWorld(&src.def, &dst.def, &from, &to), PF_Err_NONE);
  EXPECT_EQ(dst.at(0, 3)[2], 99);

  PF_Rect outside{0, 0, 5, 4};
  PF_Rect empty{1, 1, 1, 2};
  EXPECT_EQ(copyWorld(&src.def, &dst.def, &outside, nullptr), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(copyWorld(&src.def, &dst.def, nullptr, &empty), PF_Err_BAD_CALLBACK_PARAM);
  TestWorld noPixels(4, 4);
  noPixels.def.data = nullptr;
  EXPECT_EQ(copyWorld(&noPixels.def, &dst.def, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
  TestWorld narrowStride(4, 4);
  narrowStride.def.rowbytes = 8;
  EXPECT_EQ(copyWorld(&src.def, &narrowStride.def, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(copyWorld(nullptr, &dst.def, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

}  // namespace
