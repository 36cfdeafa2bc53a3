/*
 * Tests TIppiImage::Allocate. It covers the row step for each layout and width, zero fill, opaque
 * alpha for Rgba8, and that a second Allocate discards the old pixels. Refused sizes must throw
 * and leave the image as it was, while zero sides are allowed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <stdexcept>

#include "IppiImage.h"

namespace {

struct StrideCase {
  int layout;
  int width;
  int step;
};

TEST(ImageAllocation, StrideCarries28To31SparePixels) {
  // Every step in the table equals width + 28, rounded up to a multiple of 4 pixels, times the
  // bytes per pixel. For example, Rgb8 width 101 gives 129, then 132 pixels, then 396 bytes; width
  // 0 still gets 28 pixels, or 84 bytes. Layout code 9 at width 100 gets 128, the same as a
  // one-byte layout.
  const StrideCase cases[] = {
      {Rgb8, 100, 384}, {Rgb8, 101, 396}, {Rgb8, 1, 96},   {Rgb8, 0, 84},
      {Rgba8, 2, 128},  {Gray8, 4, 32},   {Gray8, 5, 36},  {9, 100, 128},
      {Gray32f, 1, 128}, {Rgb32f, 1, 384}, {Rgba32f, 1, 512},
  };
  for (const auto& c : cases) {
    TIppiImage image(c.layout);
    image.Allocate(c.width, 2);
    EXPECT_EQ(image.step, c.step) << "layout " << c.layout << " width " << c.width;
    EXPECT_EQ(image.roiSize.width, c.width);
    EXPECT_EQ(image.roiSize.height, 2);
    // Rgba8 is left out because its alpha bytes come back 255, which the next test checks.
    if (c.layout != Rgba8) {
      for (std::size_t i = 0; i < image.BufferSize(); ++i) ASSERT_EQ(image.data[i], 0);
    }
  }
}

TEST(ImageAllocation, Rgba8GetsOpaqueAlphaAndZeroTails) {
  TIppiImage image(Rgba8);
  image.Allocate(2, 1);
  ASSERT_EQ(image.step, 128);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(image.data[i], (i == 3 || i == 7) ? 255 : 0) << i;
}

TEST(ImageAllocation, ReallocationDiscardsPixels) {
  TIppiImage image(Rgb8);
  image.Allocate(3, 3);
  image.data[5] = 9;
  image.Allocate(3, 3);
  EXPECT_EQ(image.data[5], 0);
}

TEST(ImageAllocation, RefusedSizesLeaveTheImageAsItWas) {
  TIppiImage image(Rgb8);
  image.Allocate(4, 4);
  image.data[0] = 7;
  const struct {
    int width, height;
  } refused[] = {{-1, 4}, {4, -1}, {INT_MAX, 1}, {100000, 100000}, {INT_MAX - 10, 0}};
  for (const auto& r : refused) {
    EXPECT_ANY_THROW(image.Allocate(r.width, r.height)) << r.width << " x " << r.height;
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.data[0], 7);
  }
}

TEST(ImageAllocation, ZeroSizesAreOrdinary) {
  TIppiImage image(Rgb8);
  image.Allocate(0, 3);
  // A width of 0 still pads each row to 84 bytes, but a height of 0 leaves no buffer at all.
  EXPECT_EQ(image.step, 84);
  EXPECT_EQ(image.BufferSize(), 84u * 3);
  image.Allocate(5, 0);
  EXPECT_EQ(image.BufferSize(), 0u);
}

}  // namespace
