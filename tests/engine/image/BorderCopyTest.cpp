/*
 * Tests the ImagingKit copies for 3-byte pixels and SetChannelRgba8. Every invalid argument set
 * must make both CopyConstBorderRgb8 and CopyReplicateBorderRgb8 return a negative code and leave
 * the destination untouched. A constant-border copy must place the source at its top and left
 * offset, fill every other pixel with the border value, and leave the padding after each row
 * alone. SetChannelRgba8 must write one byte per pixel inside its region and nothing else.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ImagingKit/BorderCopy.h"

namespace {

using imagingkit::Size;

struct RefusalCase {
  const char* what;
  bool nullSource;
  int srcStep;
  Size srcSize;
  int dstStep;
  Size dstSize;
  int top;
  int left;
};

// In "destination too narrow", left 3 plus source width 2 is 5, past the width of 4; "too low" is
// the same with top. "Destination height 0" passes borders of 0, so only the empty size is at
// fault.
TEST(BorderCopy, RefusalsWriteNothing) {
  const RefusalCase cases[] = {
      {"null source", true, 12, {2, 2}, 12, {4, 4}, 1, 1},
      {"source step 0", false, 0, {2, 2}, 12, {4, 4}, 1, 1},
      {"destination step negative", false, 12, {2, 2}, -12, {4, 4}, 1, 1},
      {"source width 0", false, 12, {0, 2}, 12, {4, 4}, 1, 1},
      {"destination height 0", false, 12, {2, 2}, 12, {4, 0}, 0, 0},
      {"negative top border", false, 12, {2, 2}, 12, {4, 4}, -1, 1},
      {"negative left border", false, 12, {2, 2}, 12, {4, 4}, 1, -1},
      {"destination too narrow", false, 12, {2, 2}, 12, {4, 4}, 1, 3},
      {"destination too low", false, 12, {2, 2}, 12, {4, 4}, 3, 0},
  };
  const std::vector<std::uint8_t> src(64, 9);
  const std::uint8_t zero[3] = {0, 0, 0};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> dst(64, 0xAB);
    const std::uint8_t* source = c.nullSource ? nullptr : src.data();
    EXPECT_LT(imagingkit::CopyConstBorderRgb8(source, c.srcStep, c.srcSize, dst.data(), c.dstStep,
                                              c.dstSize, c.top, c.left, zero),
              0)
        << c.what;
    EXPECT_LT(imagingkit::CopyReplicateBorderRgb8(source, c.srcStep, c.srcSize, dst.data(),
                                                  c.dstStep, c.dstSize, c.top, c.left),
              0)
        << c.what;
    // The destination was filled with 0xAB, so any byte written by either call fails here.
    for (const auto b : dst) ASSERT_EQ(b, 0xAB) << c.what;
  }
}

TEST(BorderCopy, ConstantBorderPlacementStaysInsideTheDestination) {
  // 2 x 1 source into 5 x 3 with top 1, left 2; guard bytes past each row.
  const std::uint8_t src[] = {1, 2, 3, 4, 5, 6};
  // Each row holds 5 pixels of 3 bytes, which is 15 bytes, plus 4 guard bytes, giving a step of
  // 19.
  const int dstStep = 5 * 3 + 4;
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(dstStep) * 3, 0xAB);
  const std::uint8_t value[3] = {7, 8, 9};
  ASSERT_EQ(imagingkit::CopyConstBorderRgb8(src, 6, {2, 1}, dst.data(), dstStep, {5, 3}, 1, 2, value), 0);
  const std::vector<std::uint8_t> border = {7, 8, 9};
  for (int r = 0; r < 3; ++r) {
    for (int x = 0; x < 5; ++x) {
      const std::uint8_t* p = dst.data() + r * dstStep + x * 3;
      // The source row lands in row 1 at columns 2 and 3. For example, x = 3 takes source bytes 3
      // to 5, which are {4, 5, 6}.
      const bool copied = r == 1 && (x == 2 || x == 3);
      const std::vector<std::uint8_t> expected =
          copied ? std::vector<std::uint8_t>{src[(x - 2) * 3], src[(x - 2) * 3 + 1], src[(x - 2) * 3 + 2]}
                 : border;
      EXPECT_EQ(std::vector<std::uint8_t>(p, p + 3), expected) << r << "," << x;
    }
    // Bytes 15 to 18 of each row lie past the 5 pixels and must keep 0xAB.
    for (int g = 15; g < dstStep; ++g) EXPECT_EQ(dst[static_cast<std::size_t>(r * dstStep + g)], 0xAB);
  }
}

TEST(BorderCopy, SetChannelTouchesOnlyThatByte) {
  std::vector<std::uint8_t> pixels(2 * 12, 0);
  // Starting at byte 3 with a step of 12 over 2 x 2 pixels, the call should write bytes 3, 7, 15
  // and 19. Bytes 8 to 11 of each row lie outside the width and stay 0.
  ASSERT_EQ(imagingkit::SetChannelRgba8(255, pixels.data() + 3, 12, {2, 2}), 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const bool alpha = (i % 12) < 8 && i % 4 == 3;
    EXPECT_EQ(pixels[i], alpha ? 255 : 0) << i;
  }
  // A null pointer and a zero width are both refused with a negative result.
  EXPECT_LT(imagingkit::SetChannelRgba8(255, nullptr, 12, {2, 2}), 0);
  EXPECT_LT(imagingkit::SetChannelRgba8(255, pixels.data(), 12, {0, 2}), 0);
}

}  // namespace
