// Sizes the exchange cannot hold are refused by the allocation, and the image
// or bitmap on the receiving end is left as it was.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "ExchangeTestImages.h"

namespace {

using bitmapkit::Bitmap;
using bitmapkit::Pixel;

struct TooTall {
  LayoutCase layout;
  int bitmapHeight;
};

void PrintTo(const TooTall& c, std::ostream* os) { *os << c.layout.name << " 1 x " << c.bitmapHeight; }

class LoadOfTooTallBitmap : public testing::TestWithParam<TooTall> {};

// One column whose image would need more than 2^31 - 1 bytes: the 8-bit case
// gets as far as converting the column into its temporary before the image's
// own allocation refuses.
TEST_P(LoadOfTooTallBitmap, ThrowsAndLeavesTheImageAsItWas) {
  const TooTall& c = GetParam();
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Resize(1, c.bitmapHeight));
  std::mt19937 random(47);
  TIppiImage image(c.layout.layout);
  image.Allocate(3, 2);
  FillPixelsRandomly(image, random);
  const std::uint8_t* bufferBefore = image.data;
  const std::vector<std::uint8_t> bytesBefore = BufferBytes(image);

  EXPECT_THROW(image.LoadFromBitmap(bitmap), std::length_error);

  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.data, bufferBefore);
  EXPECT_EQ(BufferBytes(image), bytesBefore);
}

// Rgba8 rows of width 1 take 128 bytes and Rgba32f rows 512.
INSTANTIATE_TEST_SUITE_P(Layouts, LoadOfTooTallBitmap,
                         testing::Values(TooTall{{Rgba8, "Rgba8"}, 17'000'000},
                                         TooTall{{Rgba32f, "Rgba32f"}, 5'000'000}),
                         [](const auto& info) { return std::string(info.param.layout.name); });

// A one-row image 70 million pixels wide fits, but its transposed temporary,
// 70 million rows of 32 padded pixels, does not.
TEST(SaveOfTooWideImage, ThrowsAndLeavesTheBitmapAsItWas) {
  TIppiImage image(Gray8);
  image.Allocate(70'000'000, 1);
  Bitmap bitmap = PaletteBitmapWithMarker();

  EXPECT_THROW(image.SaveToBitmap(bitmap), std::length_error);

  EXPECT_EQ(bitmap.BitDepth(), 8);
  EXPECT_EQ(bitmap.ColorTable().size(), 256u);
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Height(), 3);
  EXPECT_EQ(bitmap.Column(1)[2], (Pixel{9, 8, 7, 6}));
}

}  // namespace
