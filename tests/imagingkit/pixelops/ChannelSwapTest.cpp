/*
 * Checks the channel swaps against their definition: destination channel c of each pixel takes
 * source byte order[c]. It covers a copying RGB form and an in-place RGBA form. Hand-built single
 * pixels pin exact values. Parameterised suites compare every pixel over the sizes AwkwardSizes
 * yields, using fixed seeds, and check the guards after each call. A last test feeds out-of-range
 * and null orders and expects a refusal that leaves both images as they were.
 */
#include <gtest/gtest.h>

#include <random>

#include "AwkwardSizes.h"
#include "GuardedPixels.h"
#include "ImagingKit/ChannelSwap.h"

namespace {

using imagingkit::Size;

// Wraps the order array in a struct so it can be copied as a gtest parameter value and printed by
// PrintTo below; a bare array cannot be copied that way.
struct Rgb8Order {
  int order[3];
};
struct Rgba8Order {
  int order[4];
};

// Lets a failing case show its order, such as {2,1,0}, instead of raw bytes.
void PrintTo(const Rgb8Order& o, std::ostream* os) {
  *os << "{" << o.order[0] << "," << o.order[1] << "," << o.order[2] << "}";
}
void PrintTo(const Rgba8Order& o, std::ostream* os) {
  *os << "{" << o.order[0] << "," << o.order[1] << "," << o.order[2] << "," << o.order[3] << "}";
}

TEST(ChannelSwapTest, Rgb8RedBlueExchangeOnOnePixel) {
  GuardedPixels src(1, 1, 3);
  src.At(0, 0, 0) = 1;
  src.At(0, 0, 1) = 2;
  src.At(0, 0, 2) = 3;
  GuardedPixels dst(1, 1, 3);
  // Order {2,1,0}: destination byte 0 takes source byte 2, so 1,2,3 becomes 3,2,1.
  const int order[3] = {2, 1, 0};

  ASSERT_EQ(imagingkit::SwapChannelsRgb8(src.Data(), src.Step(), dst.Data(), dst.Step(), {1, 1}, order),
            imagingkit::StatusOk);

  EXPECT_EQ(dst.At(0, 0, 0), 3);
  EXPECT_EQ(dst.At(0, 0, 1), 2);
  EXPECT_EQ(dst.At(0, 0, 2), 1);
  EXPECT_TRUE(dst.GuardsIntact());
}

// A rotation of the bytes shows whether the in-place form reads each pixel
// whole before writing it: a byte-by-byte overwrite reads its own output.
TEST(ChannelSwapTest, Rgba8InPlaceReadsThePixelBeforeWritingIt) {
  GuardedPixels image(1, 1, 4);
  for (int c = 0; c < 4; ++c) image.At(0, 0, c) = static_cast<std::uint8_t>(10 + c);
  // A rotation: new byte 0 takes old byte 1, byte 1 takes old byte 2 and byte 2 takes old byte 0,
  // giving 11,12,10,13. A byte-by-byte overwrite would read the new 11 for byte 2.
  const int order[4] = {1, 2, 0, 3};

  ASSERT_EQ(imagingkit::SwapChannelsRgba8InPlace(image.Data(), image.Step(), {1, 1}, order),
            imagingkit::StatusOk);

  EXPECT_EQ(image.At(0, 0, 0), 11);
  EXPECT_EQ(image.At(0, 0, 1), 12);
  EXPECT_EQ(image.At(0, 0, 2), 10);
  EXPECT_EQ(image.At(0, 0, 3), 13);
}

class Rgb8Swap : public testing::TestWithParam<Rgb8Order> {};

TEST_P(Rgb8Swap, EveryPixelTakesItsBytesFromTheOrder) {
  const int* order = GetParam().order;
  std::mt19937 random(5);
  for (const Size size : AwkwardSizes()) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    GuardedPixels src(size.width, size.height, 3);
    src.FillRandom(random);
    GuardedPixels dst(size.width, size.height, 3);

    ASSERT_EQ(imagingkit::SwapChannelsRgb8(src.Data(), src.Step(), dst.Data(), dst.Step(), size, order),
              imagingkit::StatusOk);

    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        // Checks the definition directly. Order {0,0,0} repeats an index, so duplicates must be
        // accepted, with byte 0 copied into all three channels.
        for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.At(x, y, c), src.At(x, y, order[c])) << x << "," << y;
      }
    }
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, Rgb8Swap,
                         testing::Values(Rgb8Order{{2, 1, 0}}, Rgb8Order{{0, 1, 2}},
                                         Rgb8Order{{1, 2, 0}}, Rgb8Order{{0, 0, 0}}));

class Rgba8SwapInPlace : public testing::TestWithParam<Rgba8Order> {};

TEST_P(Rgba8SwapInPlace, EveryPixelTakesItsOldBytesFromTheOrder) {
  const int* order = GetParam().order;
  std::mt19937 random(9);
  for (const Size size : AwkwardSizes()) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    GuardedPixels original(size.width, size.height, 4);
    original.FillRandom(random);
    // A copy of the random image keeps the old bytes to compare against after the in-place call.
    GuardedPixels image = original;

    ASSERT_EQ(imagingkit::SwapChannelsRgba8InPlace(image.Data(), image.Step(), size, order),
              imagingkit::StatusOk);

    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        for (int c = 0; c < 4; ++c) {
          ASSERT_EQ(image.At(x, y, c), original.At(x, y, order[c])) << x << "," << y;
        }
      }
    }
    EXPECT_TRUE(image.GuardsIntact());
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, Rgba8SwapInPlace,
                         testing::Values(Rgba8Order{{2, 1, 0, 3}}, Rgba8Order{{3, 2, 1, 0}},
                                         Rgba8Order{{1, 2, 0, 3}}, Rgba8Order{{3, 3, 3, 3}}));

TEST(ChannelSwapTest, OrderIndexOutsideThePixelIsRefusedAndWritesNothing) {
  GuardedPixels src(3, 2, 3);
  GuardedPixels image(3, 2, 4);
  std::mt19937 random(1);
  src.FillRandom(random);
  image.FillRandom(random);
  GuardedPixels dst(3, 2, 3);
  // The snapshots are taken before any call, so a write by any one of the refused calls below
  // fails the final comparisons.
  const auto dstBefore = dst.AllBytes();
  const auto imageBefore = image.AllBytes();

  // Each bad order has one index outside 0..2, above or below, and the rest are valid, so the
  // refusal comes from that one entry.
  for (const Rgb8Order bad : {Rgb8Order{{3, 1, 0}}, Rgb8Order{{2, -1, 0}}, Rgb8Order{{0, 1, 99}}}) {
    EXPECT_EQ(imagingkit::SwapChannelsRgb8(src.Data(), src.Step(), dst.Data(), dst.Step(), {3, 2},
                                           bad.order),
              imagingkit::StatusChannelOrderError);
  }
  for (const Rgba8Order bad : {Rgba8Order{{4, 1, 0, 3}}, Rgba8Order{{2, 1, 0, -1}}}) {
    EXPECT_EQ(imagingkit::SwapChannelsRgba8InPlace(image.Data(), image.Step(), {3, 2}, bad.order),
              imagingkit::StatusChannelOrderError);
  }
  EXPECT_EQ(imagingkit::SwapChannelsRgb8(src.Data(), src.Step(), dst.Data(), dst.Step(), {3, 2}, nullptr),
            imagingkit::StatusNullPointerError);
  EXPECT_EQ(imagingkit::SwapChannelsRgba8InPlace(image.Data(), image.Step(), {3, 2}, nullptr),
            imagingkit::StatusNullPointerError);

  EXPECT_EQ(dst.AllBytes(), dstBefore);
  EXPECT_EQ(image.AllBytes(), imageBefore);
}

}  // namespace
