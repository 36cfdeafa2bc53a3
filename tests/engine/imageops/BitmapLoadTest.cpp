/*
 * Tests TIppiImage::LoadFromBitmap. For Gray8, Rgb8 and Rgba8, every bitmap pixel must land in the
 * image converted as LoadedBytes gives, with bitmap y flipped into memory rows, a RowStride step
 * and zero row tails. Single pixels check the channel order, the grey weights and the forced Rgba8
 * alpha. Layouts that are not converted must take the bitmap's size and stay all zero.
 */
#include <gtest/gtest.h>

#include <random>

#include "ExchangeTestImages.h"

namespace {

using bitmapkit::Bitmap;
using bitmapkit::Pixel;

class LoadIntoEightBitLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(LoadIntoEightBitLayout, EveryBitmapPixelLandsInItsMemoryRowWithItsChannels) {
  const std::int32_t layout = GetParam().layout;
  std::mt19937 random(29);
  for (const Sides sides : kSizes) {
    SCOPED_TRACE(testing::Message() << sides.width << " x " << sides.height);
    const Bitmap bitmap = RandomBitmap(sides.width, sides.height, random);
    TIppiImage image(layout);
    image.Allocate(4, 4);
    // The image is prefilled at a different size with random bytes, so the load must replace both
    // size and contents rather than rely on a fresh zeroed buffer.
    FillPixelsRandomly(image, random);

    image.LoadFromBitmap(bitmap);

    ASSERT_EQ(image.width, sides.width);
    ASSERT_EQ(image.height, sides.height);
    ASSERT_EQ(image.layout, layout);
    ASSERT_EQ(image.step, RowStride(sides.width, layout));
    const int pixelBytes = BytesPerPixel(layout);
    for (int x = 0; x < sides.width; ++x) {
      for (int y = 0; y < sides.height; ++y) {
        const std::vector<std::uint8_t> expected = LoadedBytes(layout, bitmap.Column(x)[y]);
        // Bitmap y maps to memory row height - 1 - y, so in a 6-row bitmap y = 0 lands in memory
        // row 5.
        const std::uint8_t* pixel = PixelAt(image, x, sides.height - 1 - y);
        ASSERT_EQ(std::vector<std::uint8_t>(pixel, pixel + pixelBytes), expected)
            << "bitmap pixel " << x << "," << y;
      }
    }
    // The padding after each row must be zero even though the image held random bytes before.
    EXPECT_TRUE(RowTailsAreZero(image));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LoadIntoEightBitLayout,
                         testing::ValuesIn(kEightBitLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadFromBitmapTest, BitmapCornersLandInOppositeMemoryRows) {
  Bitmap bitmap;
  bitmap.Resize(3, 2);
  bitmap.Column(0)[0] = Pixel{1, 2, 3, 0};
  bitmap.Column(2)[1] = Pixel{4, 5, 6, 0};
  TIppiImage image(Rgb8);

  image.LoadFromBitmap(bitmap);

  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  // Pixel's first field is blue, so {1, 2, 3, 0} is red 3. Bitmap y = 0 of a 2-row bitmap lands in
  // memory row 1, red first.
  const std::uint8_t* first = PixelAt(image, 0, 1);
  EXPECT_EQ(first[0], 3);
  EXPECT_EQ(first[1], 2);
  EXPECT_EQ(first[2], 1);
  const std::uint8_t* last = PixelAt(image, 2, 0);
  EXPECT_EQ(last[0], 6);
  EXPECT_EQ(last[1], 5);
  EXPECT_EQ(last[2], 4);
}

TEST(LoadFromBitmapTest, PureColoursLoadExactly) {
  struct ColourCase {
    const char* what;
    Pixel pixel;
    std::int32_t layout;
    std::vector<std::uint8_t> expected;
  };
  // Red 255 with alpha 7: Rgba8 must still load alpha 255 whatever alpha the bitmap holds.
  const Pixel pureRedAlpha7{0, 0, 255, 7};
  const Pixel pureBlue{255, 0, 0, 0};
  const ColourCase cases[] = {
      {"red into Rgb8", pureRedAlpha7, Rgb8, {255, 0, 0}},
      {"red into Rgba8", pureRedAlpha7, Rgba8, {255, 0, 0, 255}},
      {"red into Gray8", pureRedAlpha7, Gray8, {76}},
      {"blue into Gray8", pureBlue, Gray8, {29}},
      {"blue into Rgb8", pureBlue, Rgb8, {0, 0, 255}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap bitmap;
    bitmap.Column(0)[0] = c.pixel;
    TIppiImage image(c.layout);

    image.LoadFromBitmap(bitmap);

    const std::uint8_t* pixel = PixelAt(image, 0, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + c.expected.size()), c.expected);
  }
}

class LoadIntoOtherLayout : public testing::TestWithParam<LayoutCase> {};

// No pixels convert; the image takes the bitmap's size and stays zero.
TEST_P(LoadIntoOtherLayout, ImageTakesTheSizeAndStaysZero) {
  const std::int32_t layout = GetParam().layout;
  std::mt19937 random(31);
  const Bitmap bitmap = RandomBitmap(3, 2, random);
  TIppiImage image(layout);
  image.Allocate(5, 5);
  // Random bytes at 5 x 5 show that the load clears the buffer instead of keeping old pixels.
  FillPixelsRandomly(image, random);

  image.LoadFromBitmap(bitmap);

  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.layout, layout);
  EXPECT_EQ(BufferBytes(image), std::vector<std::uint8_t>(image.BufferSize(), 0));
}

INSTANTIATE_TEST_SUITE_P(Layouts, LoadIntoOtherLayout,
                         testing::ValuesIn(kOtherLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
