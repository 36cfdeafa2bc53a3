/*
 * Checks RgbaToGray8, which reads red, green and blue from the pixel bytes that rgbBytes names and
 * ignores the fourth byte. The expected gray is (1225 * red + 2404 * green + 467 * blue + 256) >>
 * 12. The weights sum to 4096, so 255 on every channel gives 255. Single pixels pin exact values,
 * a ramp checks equal channels, and random images compare every pixel with the formula for both
 * byte orders. Bad or null byte orders are refused.
 */
#include <gtest/gtest.h>

#include <random>

#include "AwkwardSizes.h"
#include "GuardedPixels.h"
#include "ImagingKit/ColorConvert.h"

namespace {

using imagingkit::Size;

// Red-first reads red from byte 0; blue-first reads red from byte 2 and blue from byte 0.
constexpr int kRedFirst[3] = {0, 1, 2};
constexpr int kBlueFirst[3] = {2, 1, 0};

struct GrayCase {
  std::uint8_t pixel[4];
  const int* rgbBytes;
  std::uint8_t expectedGray;
};

TEST(RgbaToGray8Test, ExactValuesOfSinglePixels) {
  // Pure red gives (1225 * 255 + 256) >> 12 = 76. The blue-first rows get the same 76 from byte 2,
  // and 29 when the 255 sits in byte 0 as blue.
  const GrayCase cases[] = {
      {{255, 0, 0, 7}, kRedFirst, 76},     // pure red
      {{0, 0, 255, 7}, kBlueFirst, 76},    // pure red, blue-first pixel
      {{255, 0, 0, 0}, kBlueFirst, 29},    // pure blue, blue-first pixel
      {{0, 255, 0, 0}, kRedFirst, 149},    // pure green
      {{10, 20, 30, 0}, kRedFirst, 18},    // (12250 + 48080 + 14010 + 256) >> 12
      {{255, 255, 255, 0}, kRedFirst, 255},
      {{0, 0, 0, 255}, kRedFirst, 0},      // the fourth byte is ignored
  };
  for (const GrayCase& c : cases) {
    GuardedPixels src(1, 1, 4);
    std::copy(c.pixel, c.pixel + 4, src.Row(0));
    GuardedPixels dst(1, 1, 1);
    ASSERT_EQ(imagingkit::RgbaToGray8(src.Data(), src.Step(), dst.Data(), dst.Step(), {1, 1}, c.rgbBytes),
              imagingkit::StatusOk);
    EXPECT_EQ(dst.At(0, 0, 0), c.expectedGray)
        << int(c.pixel[0]) << "," << int(c.pixel[1]) << "," << int(c.pixel[2]);
  }
}

TEST(RgbaToGray8Test, EqualChannelsGiveTheirValueExactly) {
  GuardedPixels src(256, 1, 4);
  for (int g = 0; g < 256; ++g) {
    for (int c = 0; c < 3; ++c) src.At(g, 0, c) = static_cast<std::uint8_t>(g);
  }
  GuardedPixels dst(256, 1, 1);
  ASSERT_EQ(imagingkit::RgbaToGray8(src.Data(), src.Step(), dst.Data(), dst.Step(), {256, 1}, kRedFirst),
            imagingkit::StatusOk);
  // (4096 * g + 256) >> 12 is g for every g, because the 256 added is below 4096.
  for (int g = 0; g < 256; ++g) EXPECT_EQ(dst.At(g, 0, 0), g);
}

TEST(RgbaToGray8Test, MatchesTheWeightedSumOnRandomPixels) {
  std::mt19937 random(19);
  for (const int* rgbBytes : {kRedFirst, kBlueFirst}) {
    for (const Size size : AwkwardSizes()) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
      GuardedPixels src(size.width, size.height, 4);
      src.FillRandom(random);
      GuardedPixels dst(size.width, size.height, 1);

      ASSERT_EQ(imagingkit::RgbaToGray8(src.Data(), src.Step(), dst.Data(), dst.Step(), size, rgbBytes),
                imagingkit::StatusOk);

      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          const unsigned red = src.At(x, y, rgbBytes[0]);
          const unsigned green = src.At(x, y, rgbBytes[1]);
          const unsigned blue = src.At(x, y, rgbBytes[2]);
          ASSERT_EQ(dst.At(x, y, 0), (1225 * red + 2404 * green + 467 * blue + 256) >> 12);
        }
      }
      EXPECT_TRUE(dst.GuardsIntact());
    }
  }
}

TEST(RgbaToGray8Test, ByteIndexOutsideThePixelIsRefusedAndWritesNothing) {
  GuardedPixels src(2, 2, 4);
  GuardedPixels dst(2, 2, 1);
  const auto before = dst.AllBytes();
  // One index past the last byte and one below zero, each next to valid ones.
  const int tooHigh[3] = {4, 1, 0};
  const int negative[3] = {2, 1, -1};

  EXPECT_EQ(imagingkit::RgbaToGray8(src.Data(), src.Step(), dst.Data(), dst.Step(), {2, 2}, tooHigh),
            imagingkit::StatusChannelOrderError);
  EXPECT_EQ(imagingkit::RgbaToGray8(src.Data(), src.Step(), dst.Data(), dst.Step(), {2, 2}, negative),
            imagingkit::StatusChannelOrderError);
  EXPECT_EQ(imagingkit::RgbaToGray8(src.Data(), src.Step(), dst.Data(), dst.Step(), {2, 2}, nullptr),
            imagingkit::StatusNullPointerError);
  EXPECT_EQ(dst.AllBytes(), before);
}

}  // namespace
