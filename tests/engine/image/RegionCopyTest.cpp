/*
 * Tests TIppiImage's region copies and Assign. Each source byte is numbered from its row and
 * offset. CopyRegion and CopyRegionReplicate run over regions partly or wholly outside the source,
 * for six layouts, in both border modes. Each destination pixel is checked against the source
 * pixel it maps to, or against 0 or the clamped edge outside. Other tests check that Assign takes
 * the layout, size and bytes, and that calls out of bounds leave their destination unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "IppiImage.h"

namespace {

// A source whose every byte says where it came from: row * 64 + byte index + 1.
void FillNumbered(TIppiImage& image) {
  // Only pixel bytes are numbered, not the row padding. For the 4 x 3 and 5 x 3 sources here, the
  // largest value is 208, so no byte wraps or is 0, and a 0 in a copy can only come from a border.
  const int rowBytes = image.width * BytesPerPixel(image.layout);
  for (int r = 0; r < image.height; ++r) {
    for (int i = 0; i < rowBytes; ++i) image.Row(r)[i] = static_cast<std::uint8_t>(r * 64 + i + 1);
  }
}

TIppiImage Numbered(int layout, int w, int h) {
  TIppiImage image(layout);
  image.Allocate(w, h);
  FillNumbered(image);
  return image;
}

// Expected pixel of a region copy: the source at memory row H - 1 - y1 + j,
// pixel x0 + i, outside the source 0 (constant) or clamped (replicate).
void ExpectRegion(const TIppiImage& src, const TIppiImage& dst, int x0, int y1, bool replicate) {
  const int bpp = BytesPerPixel(src.layout);
  for (int j = 0; j < dst.height; ++j) {
    for (int i = 0; i < dst.width; ++i) {
      // Region y counts up from the bottom, so y1 is the top row. With a source height of 3 and y1
      // = 3, j = 0 maps to memory row -1, which is outside, and j = 1 maps to row 0.
      int row = src.height - 1 - y1 + j;
      int col = x0 + i;
      const bool inside = row >= 0 && row < src.height && col >= 0 && col < src.width;
      if (replicate) {
        row = std::min(std::max(row, 0), src.height - 1);
        col = std::min(std::max(col, 0), src.width - 1);
      }
      for (int c = 0; c < bpp; ++c) {
        // In replicate mode every pixel, outside or not, takes the clamped edge pixel; in constant
        // mode a pixel outside must be 0.
        const int expected = (inside || replicate) ? src.Row(row)[col * bpp + c] : 0;
        ASSERT_EQ(dst.Row(j)[i * bpp + c], expected) << "row " << j << " pixel " << i << " byte " << c;
      }
    }
  }
}

struct RegionCase {
  int x0, y0, x1, y1;
};

TEST(RegionCopy, ZeroAndReplicateBordersAroundPartlyOutsideRegions) {
  // The regions are partly outside on each side, a one-row region, one wholly inside, and one
  // larger than the source on all four sides.
  const RegionCase regions[] = {
      {-1, -1, 4, 3}, {1, 0, 2, 0}, {-3, 1, 1, 5}, {2, -2, 6, 1}, {0, 0, 3, 2}, {-2, -3, 7, 6},
  };
  for (const int layout : {Gray8, Rgb8, Rgba8, Gray32f, Rgb32f, Rgba32f}) {
    const TIppiImage src = Numbered(layout, 4, 3);
    for (const auto& r : regions) {
      for (const bool replicate : {false, true}) {
        // The destination starts empty and Gray8, so the copy must give it the source's layout and
        // the region's size.
        TIppiImage dst(Gray8);
        if (replicate) {
          src.CopyRegionReplicate(&dst, r.x0, r.y0, r.x1, r.y1, false);
        } else {
          src.CopyRegion(&dst, r.x0, r.y0, r.x1, r.y1, false);
        }
        ASSERT_EQ(dst.layout, layout);
        ASSERT_EQ(dst.width, r.x1 - r.x0 + 1);
        ASSERT_EQ(dst.height, r.y1 - r.y0 + 1);
        SCOPED_TRACE(::testing::Message() << "layout " << layout << " region " << r.x0 << ","
                                          << r.y0 << "," << r.x1 << "," << r.y1);
        ExpectRegion(src, dst, r.x0, r.y1, replicate);
      }
    }
  }
}

TEST(RegionCopy, RegionWhollyOutsideCopiesNothing) {
  const TIppiImage rgb = Numbered(Rgb8, 4, 3);
  const TIppiImage rgba = Numbered(Rgba8, 4, 3);
  for (const bool replicate : {false, true}) {
    TIppiImage dst(Gray8);
    // Columns 5 and 6 lie right of a 4-wide source. In both modes every byte, padding included,
    // must be 0, with no clamping.
    replicate ? rgb.CopyRegionReplicate(&dst, 5, 0, 6, 1, false) : rgb.CopyRegion(&dst, 5, 0, 6, 1, false);
    ASSERT_EQ(dst.width, 2);
    ASSERT_EQ(dst.height, 2);
    for (std::size_t i = 0; i < dst.BufferSize(); ++i) EXPECT_EQ(dst.data[i], 0);

    TIppiImage alphaDst(Gray8);
    replicate ? rgba.CopyRegionReplicate(&alphaDst, -9, 0, -8, 1, false)
              : rgba.CopyRegion(&alphaDst, -9, 0, -8, 1, false);
    for (int r = 0; r < 2; ++r) {
      // For Rgba8, a region wholly outside keeps alpha at 255 and zero colour, as a fresh
      // allocation gives.
      for (int i = 0; i < 8; ++i) EXPECT_EQ(alphaDst.Row(r)[i], i % 4 == 3 ? 255 : 0);
    }
  }
}

TEST(RegionCopy, WholeCopyTakesLayoutSizeAndPixels) {
  const TIppiImage src = Numbered(Rgb8, 3, 2);
  TIppiImage dst(Gray8);
  dst.Allocate(10, 10);
  // The 10 x 10 Gray8 destination is replaced entirely. Its new step of 96 is 3 + 28 rounded up to
  // 32 pixels, times 3 bytes.
  dst.Assign(src);
  EXPECT_EQ(dst.layout, Rgb8);
  EXPECT_EQ(dst.width, 3);
  EXPECT_EQ(dst.height, 2);
  EXPECT_EQ(dst.step, 96);
  EXPECT_EQ(std::memcmp(dst.data, src.data, src.BufferSize()), 0);

  // Float images copy their pixels too.
  const TIppiImage floats = Numbered(Rgba32f, 5, 3);
  TIppiImage floatCopy(Gray8);
  floatCopy.Assign(floats);
  EXPECT_EQ(std::memcmp(floatCopy.data, floats.data, floats.BufferSize()), 0);

  const TIppiImage never(Rgb8);
  // Assigning an image that was never allocated leaves a 0 x 0 destination.
  dst.Assign(never);
  EXPECT_EQ(dst.width, 0);
  EXPECT_EQ(dst.height, 0);
}

TEST(RegionCopy, CallsOutsideTheLimitsWriteNothing) {
  TIppiImage src = Numbered(Rgb8, 4, 3);
  TIppiImage dst(Rgb8);
  dst.Allocate(2, 2);
  dst.data[0] = 42;
  // Reversed corners, the source as its own destination, and keepDst with a
  // destination of the wrong size or layout.
  src.CopyRegion(&dst, 2, 0, 1, 1, false);
  src.CopyRegion(&dst, 0, 2, 1, 1, false);
  src.CopyRegion(&dst, 0, 0, 2, 2, true);
  TIppiImage gray(Gray8);
  gray.Allocate(2, 2);
  gray.data[0] = 42;
  src.CopyRegion(&gray, 0, 0, 1, 1, true);
  EXPECT_EQ(dst.width, 2);
  EXPECT_EQ(dst.data[0], 42);
  EXPECT_EQ(gray.data[0], 42);
  // Copying a region into its own source is ignored, and the width stays 4.
  src.CopyRegion(&src, 0, 0, 1, 1, false);
  EXPECT_EQ(src.width, 4);
  // Corners so far apart that the region's size does not fit an int.
  EXPECT_ANY_THROW(src.CopyRegion(&dst, INT32_MIN, 0, INT32_MAX, 0, false));
}

}  // namespace
