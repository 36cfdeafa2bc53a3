/*
 * Checks that the host SDK's version macro, application and pixel-format codes, and its error,
 * flag, command and parameter enumerators hold fixed expected values. It also checks that PF_Pixel
 * stores its four one-byte channels with alpha first, then red, green and blue.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "HostSdk/HostSdk.h"

namespace {

// One row of the table: the label is streamed with a failing comparison so the report names the
// entry.
struct Constant {
  const char* name;
  uint32_t actual;
  uint32_t expected;
};

TEST(HostRecords, ConstantsHaveTheHostsValues) {
  const Constant constants[] = {
      {"PF_VERSION 3.0.0 develop build 1", PF_VERSION(3, 0, 0, PF_Stage_DEVELOP, 1), 0x00180001u},
      {"every field at its maximum", PF_VERSION(7, 15, 15, 3, 511), 0x003FFFFFu},
      {"appl_id PPro", PF_APPL_ID_PREMIERE, 0x5050726Fu},
      {"format VUya", PF_PixelFormat_VUya, 0x61795556u},
      {"format BGra", PF_PixelFormat_BGra, 0x61724742u},
      {"format vuya", PF_PixelFormat_vuya, 0x61797576u},
      {"format bgra", PF_PixelFormat_bgra, 0x61726762u},
      {"bad callback param", static_cast<uint32_t>(PF_Err_BAD_CALLBACK_PARAM), 516u},
      {"display error flag", static_cast<uint32_t>(PF_OutFlag_DISPLAY_ERROR_MESSAGE), 0x100u},
      {"render command", static_cast<uint32_t>(PF_Cmd_RENDER), 11u},
      {"layer param", static_cast<uint32_t>(PF_Param_LAYER), 0u},
      {"point param", static_cast<uint32_t>(PF_Param_POINT), 6u},
      {"float slider param", static_cast<uint32_t>(PF_Param_FLOAT_SLIDER), 10u},
  };
  // EXPECT rather than ASSERT keeps the loop going, so every mismatching entry is reported in one
  // run.
  for (const Constant& c : constants) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(HostRecords, PixelIsFourBytesAlphaFirst) {
  static_assert(sizeof(PF_Pixel) == 4, "one byte per channel");
  PF_Pixel pixel{};
  const unsigned char bytes[4] = {1, 2, 3, 4};
  // Copying raw bytes in reads the memory layout directly, whatever order the members are declared
  // in.
  std::memcpy(&pixel, bytes, 4);
  EXPECT_EQ(pixel.alpha, 1);
  EXPECT_EQ(pixel.red, 2);
  EXPECT_EQ(pixel.green, 3);
  EXPECT_EQ(pixel.blue, 4);
}

}  // namespace
