/*
 * Tests TIppiImage::SaveToBitmap. For Gray8, Rgb8 and Rgba8, each image pixel becomes the bitmap
 * pixel SavedPixel gives, with alpha 0 and memory rows flipped; the bitmap goes to depth 24 with
 * no colour table, and the image stays unchanged. Saving then loading must give the pixels back,
 * except Rgba8 alpha. Other layouts give a zeroed bitmap of the image's size. An image with both
 * sides zero leaves the bitmap as it was; one with one side zero changes only the depth.
 */
#include <gtest/gtest.h>

#include <random>

#include "ExchangeTestImages.h"

namespace {

using bitmapkit::Bitmap;
using bitmapkit::Pixel;

auto LayoutName = [](const auto& info) { return std::string(info.param.name); };

class SaveFromEightBitLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SaveFromEightBitLayout, EveryImagePixelLandsInItsBitmapPixelWithAlphaZero) {
  const std::int32_t layout = GetParam().layout;
  std::mt19937 random(37);
  for (const Sides sides : kSizes) {
    SCOPED_TRACE(testing::Message() << sides.width << " x " << sides.height);
    TIppiImage image(layout);
    image.Allocate(sides.width, sides.height);
    FillPixelsRandomly(image, random);
    const std::vector<std::uint8_t> imageBefore = BufferBytes(image);
    // The save must reset this bitmap's depth, drop its colour table and resize it from 2 x 3.
    Bitmap bitmap = PaletteBitmapWithMarker();

    image.SaveToBitmap(bitmap);

    ASSERT_EQ(bitmap.Width(), sides.width);
    ASSERT_EQ(bitmap.Height(), sides.height);
    EXPECT_EQ(bitmap.BitDepth(), 24);
    EXPECT_TRUE(bitmap.ColorTable().empty());
    for (int x = 0; x < sides.width; ++x) {
      for (int y = 0; y < sides.height; ++y) {
        // Gray8 saves its one byte into all three colours. The other layouts take bytes 2, 1 and 0
        // as blue, green and red, and Rgba8's alpha byte is dropped.
        ASSERT_EQ(bitmap.Column(x)[y], SavedPixel(layout, PixelAt(image, x, sides.height - 1 - y)))
            << "bitmap pixel " << x << "," << y;
      }
    }
    // The whole buffer, padding included, must be unchanged by the save.
    EXPECT_EQ(BufferBytes(image), imageBefore);
  }
}

// Loading what was saved gives the pixels back; Rgba8 alpha comes back 255
// because the bitmap carries none.
TEST_P(SaveFromEightBitLayout, SaveThenLoadGivesThePixelsBack) {
  const std::int32_t layout = GetParam().layout;
  std::mt19937 random(41);
  for (const Sides sides : kSizes) {
    SCOPED_TRACE(testing::Message() << sides.width << " x " << sides.height);
    TIppiImage original(layout);
    original.Allocate(sides.width, sides.height);
    FillPixelsRandomly(original, random);
    Bitmap bitmap;

    original.SaveToBitmap(bitmap);
    TIppiImage loaded(layout);
    loaded.LoadFromBitmap(bitmap);

    ASSERT_EQ(loaded.width, sides.width);
    ASSERT_EQ(loaded.height, sides.height);
    const int pixelBytes = BytesPerPixel(layout);
    for (int r = 0; r < sides.height; ++r) {
      for (int x = 0; x < sides.width; ++x) {
        std::vector<std::uint8_t> expected(PixelAt(original, x, r), PixelAt(original, x, r) + pixelBytes);
        // A round trip through the bitmap loses alpha, and the load sets it to 255.
        if (layout == Rgba8) expected[3] = 255;
        const std::uint8_t* pixel = PixelAt(loaded, x, r);
        ASSERT_EQ(std::vector<std::uint8_t>(pixel, pixel + pixelBytes), expected) << x << "," << r;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveFromEightBitLayout, testing::ValuesIn(kEightBitLayouts), LayoutName);

TEST(SaveToBitmapTest, FirstMemoryRowBecomesTheLastBitmapRow) {
  TIppiImage image(Rgb8);
  image.Allocate(3, 2);
  image.Row(0)[0] = 10;  // red
  image.Row(0)[1] = 20;  // green
  image.Row(0)[2] = 30;  // blue
  Bitmap bitmap;

  image.SaveToBitmap(bitmap);

  // Memory row 0 of a 2-row image becomes bitmap y = 1, and Pixel's first field is blue, so red 10
  // appears last.
  EXPECT_EQ(bitmap.Column(0)[1], (Pixel{30, 20, 10, 0}));
  // Memory row 1 was left zero by Allocate, so bitmap y = 0 is all zero.
  EXPECT_EQ(bitmap.Column(0)[0], (Pixel{0, 0, 0, 0}));
}

class SaveFromOtherLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SaveFromOtherLayout, BitmapTakesTheSizeWithEveryPixelZero) {
  const std::int32_t layout = GetParam().layout;
  std::mt19937 random(43);
  TIppiImage image(layout);
  image.Allocate(3, 2);
  FillPixelsRandomly(image, random);
  Bitmap bitmap = PaletteBitmapWithMarker();

  image.SaveToBitmap(bitmap);

  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.BitDepth(), 24);
  EXPECT_TRUE(bitmap.ColorTable().empty());
  // Every pixel must be zero even though the image held random bytes.
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) EXPECT_EQ(bitmap.Column(x)[y], (Pixel{0, 0, 0, 0})) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveFromOtherLayout, testing::ValuesIn(kOtherLayouts), LayoutName);

TEST(SaveToBitmapTest, ImageWithBothSidesZeroLeavesTheBitmapUntouched) {
  TIppiImage neverAllocated(Rgb8);
  TIppiImage allocatedEmpty(Gray8);
  allocatedEmpty.Allocate(0, 0);
  // Both a never-allocated image and an allocated 0 x 0 image must leave depth 8, the 256-entry
  // table, the 2 x 3 size and the marker.
  for (const TIppiImage* image : {&neverAllocated, &allocatedEmpty}) {
    Bitmap bitmap = PaletteBitmapWithMarker();

    image->SaveToBitmap(bitmap);

    EXPECT_EQ(bitmap.BitDepth(), 8);
    EXPECT_EQ(bitmap.ColorTable().size(), 256u);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Column(1)[2], (Pixel{9, 8, 7, 6}));
  }
}

// The bitmap refuses a side of 0, so it keeps its size and pixels and only
// goes to depth 24. The image's other side is wider and taller than the
// bitmap, so walking the image's columns would run off the bitmap.
TEST(SaveToBitmapTest, ImageWithOneSideZeroOnlyChangesTheDepth) {
  struct OneSideZero {
    std::int32_t layout;
    int width;
    int height;
  };
  // Each case has a non-zero side of 5, which is larger than both sides of the 2 x 3 bitmap. A
  // layout that is not converted, Gray32f, is included too.
  const OneSideZero cases[] = {{Rgb8, 0, 5}, {Rgb8, 5, 0}, {Gray8, 5, 0}, {Rgba8, 0, 5}, {Gray32f, 5, 0}};
  for (const OneSideZero& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", " << c.width << " x " << c.height);
    TIppiImage image(c.layout);
    image.Allocate(c.width, c.height);
    Bitmap bitmap = PaletteBitmapWithMarker();

    image.SaveToBitmap(bitmap);

    EXPECT_EQ(bitmap.BitDepth(), 24);
    EXPECT_TRUE(bitmap.ColorTable().empty());
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Column(1)[2], (Pixel{9, 8, 7, 6}));
    // An unmarked pixel keeps its white value, since only the depth and table change.
    EXPECT_EQ(bitmap.Column(0)[0], (Pixel{255, 255, 255, 0}));
  }
}

}  // namespace
