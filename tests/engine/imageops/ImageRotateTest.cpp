// TIppiImage::Rotate and RotateAround: the centre each hands over, exact
// whole-pixel turns, the interpolating path, layouts without a rotation and
// rotating an image into itself.
#include <cstdint>
#include <vector>

#include "ImagingKit/Types.h"
#include "IppiImage.h"
#include "ResampleTestSupport.h"
#include "gtest/gtest.h"

namespace {

using resampletest::AsAllocated;
using resampletest::PixelBytes;

// A Gray8 image whose pixel (x, memory row r) is 1 + x + 10 * r.
TIppiImage NumberedGray(int width, int height) {
  TIppiImage image(Gray8);
  image.Allocate(width, height);
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) image.Row(r)[x] = static_cast<std::uint8_t>(1 + x + 10 * r);
  }
  return image;
}

int At(const TIppiImage& image, int x, int r) { return image.Row(r)[x]; }

// Centre pixel 2 of memory row 1: source (x, r) goes to (r + 1, 3 - x).
TEST(ImageRotate, QuarterTurnOfFourByTwo) {
  const TIppiImage src = NumberedGray(4, 2);
  TIppiImage dst(Rgb8);
  EXPECT_EQ(src.Rotate(&dst, 90), imagingkit::StatusOk);
  ASSERT_EQ(dst.layout, Gray8);
  ASSERT_EQ(dst.width, 4);
  ASSERT_EQ(dst.height, 2);
  EXPECT_EQ(At(dst, 1, 0), At(src, 3, 0));
  EXPECT_EQ(At(dst, 2, 0), At(src, 3, 1));
  EXPECT_EQ(At(dst, 1, 1), At(src, 2, 0));
  EXPECT_EQ(At(dst, 2, 1), At(src, 2, 1));
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(At(dst, 0, r), 0);
    EXPECT_EQ(At(dst, 3, r), 0);
  }
}

// Quarter turns about (width div 2, height div 2) move pixels whole:
// x' = x cos a + r sin a + sx, r' = -x sin a + r cos a + sy.
TEST(ImageRotate, QuarterTurnsMoveWholePixels) {
  struct Case {
    double angle;
    int cosA, sinA;
  };
  const TIppiImage src = NumberedGray(7, 5);
  const int cx = 3, cy = 2;
  for (const Case& c : {Case{90, 0, 1}, Case{180, -1, 0}, Case{270, 0, -1}, Case{450, 0, 1},
                        Case{-90, 0, -1}}) {
    TIppiImage dst(Gray8);
    ASSERT_EQ(src.Rotate(&dst, c.angle), imagingkit::StatusOk);
    std::vector<int> expected(7 * 5, 0);
    const int sx = cx - cx * c.cosA - cy * c.sinA;
    const int sy = cy - cy * c.cosA + cx * c.sinA;
    for (int r = 0; r < 5; ++r) {
      for (int x = 0; x < 7; ++x) {
        const int tx = x * c.cosA + r * c.sinA + sx;
        const int tr = -x * c.sinA + r * c.cosA + sy;
        if (tx >= 0 && tx < 7 && tr >= 0 && tr < 5) expected[tr * 7 + tx] = At(src, x, r);
      }
    }
    for (int r = 0; r < 5; ++r) {
      for (int x = 0; x < 7; ++x) EXPECT_EQ(At(dst, x, r), expected[r * 7 + x]) << c.angle << ": " << x << "," << r;
    }
  }
}

TEST(ImageRotate, ZeroCopiesExactly) {
  for (int layout : {Gray8, Rgb8, Rgba8}) {
    TIppiImage src(layout);
    resampletest::MakeRandomImage(src, 2, 2, 6);
    TIppiImage dst(layout);
    ASSERT_EQ(src.Rotate(&dst, 0), imagingkit::StatusOk);
    EXPECT_EQ(PixelBytes(dst), PixelBytes(src)) << layout;
    EXPECT_EQ(src.Rotate(&dst, 360), imagingkit::StatusOk);
    EXPECT_EQ(PixelBytes(dst), PixelBytes(src)) << layout;
  }
}

// A 1 x 5 image turns by whole quarter turns only.
TEST(ImageRotate, OneColumnImage) {
  const TIppiImage src = NumberedGray(1, 5);
  TIppiImage dst(Gray8);
  EXPECT_LT(src.Rotate(&dst, 45), 0);
  EXPECT_EQ(dst.width, 1);
  EXPECT_EQ(dst.height, 5);
  EXPECT_TRUE(AsAllocated(dst));
  // About (0, 2): source (0, r) goes to (r - 2, 2).
  EXPECT_EQ(src.Rotate(&dst, 90), imagingkit::StatusOk);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(At(dst, 0, r), r == 2 ? At(src, 0, 2) : 0) << r;
}

// About region point (1.5, 0.5) the centre is memory row 2.5, the shifts are
// -1 and 4, and whole pixels move: dst (X, R) = src (4 - R, X + 1).
TEST(ImageRotate, AroundAPointWithWholeShiftsMovesPixels) {
  const TIppiImage src = NumberedGray(4, 4);
  TIppiImage dst(Gray8);
  ASSERT_EQ(src.RotateAround(&dst, 90, 1.5, 0.5), imagingkit::StatusOk);
  for (int R = 0; R < 4; ++R) {
    for (int X = 0; X < 4; ++X) {
      const int x = 4 - R, r = X + 1;
      const int expected = x < 4 && r < 4 ? At(src, x, r) : 0;
      EXPECT_EQ(At(dst, X, R), expected) << X << "," << R;
    }
  }
}

// About region point (1.5, 1) the centre is memory row 2, the shifts -0.5
// and 3.5: dst (X, R) samples src (3.5 - R, X + 0.5), the mean of four
// pixels, inside the outline only.
TEST(ImageRotate, AroundAPointWithHalfShiftsInterpolates) {
  TIppiImage src(Gray8);
  src.Allocate(4, 4);
  const int values[4][4] = {{0, 9, 50, 3}, {17, 200, 101, 6}, {255, 1, 2, 77}, {40, 41, 90, 13}};
  for (int r = 0; r < 4; ++r) {
    for (int x = 0; x < 4; ++x) src.Row(r)[x] = static_cast<std::uint8_t>(values[r][x]);
  }
  TIppiImage dst(Gray8);
  ASSERT_EQ(src.RotateAround(&dst, 90, 1.5, 1), imagingkit::StatusOk);
  for (int R = 0; R < 4; ++R) {
    for (int X = 0; X < 4; ++X) {
      int expected = 0;
      if (X <= 2 && R >= 1) {
        const int x = 3 - R, r = X;  // the 2 x 2 block from (x, r)
        const int sum = values[r][x] + values[r][x + 1] + values[r + 1][x] + values[r + 1][x + 1];
        expected = (2 * sum + 4) / 8;  // sum / 4 rounded half up
      }
      EXPECT_EQ(At(dst, X, R), expected) << X << "," << R;
    }
  }
}

// All four bytes turn; what lies outside the turned picture keeps the
// allocation's 0, 0, 0, 255.
TEST(ImageRotate, Rgba8TurnsAllFourBytes) {
  TIppiImage src(Rgba8);
  src.Allocate(20, 16);
  for (int r = 0; r < 16; ++r) {
    for (int x = 0; x < 20; ++x) std::memset(src.Row(r) + 4 * x, 10 * x + r, 4);
  }
  TIppiImage dst(Rgba8);
  ASSERT_EQ(src.Rotate(&dst, 30), imagingkit::StatusOk);
  for (int r : {0, 15}) {
    for (int x : {0, 19}) {
      const std::uint8_t* p = dst.Row(r) + 4 * x;
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], 0);
      EXPECT_EQ(p[3], 255) << x << "," << r;
    }
  }
  // Inside, away from the edges, the fourth byte equals the other three.
  for (int r = 6; r < 10; ++r) {
    for (int x = 8; x < 12; ++x) {
      const std::uint8_t* p = dst.Row(r) + 4 * x;
      EXPECT_EQ(p[3], p[0]) << x << "," << r;
      EXPECT_NE(p[3], 255);
    }
  }
}

TEST(ImageRotate, FloatLayoutsAreSizedButNotTurned) {
  for (int layout : {Gray32f, Rgb32f, Rgba32f}) {
    TIppiImage src(layout);
    resampletest::MakeRandomImage(src, 6, 5, 9);
    TIppiImage dst(Gray8);
    src.Rotate(&dst, 90);
    EXPECT_EQ(dst.layout, layout);
    EXPECT_EQ(dst.width, 6);
    EXPECT_EQ(dst.height, 5);
    EXPECT_TRUE(AsAllocated(dst));
    TIppiImage around(Rgb8);
    src.RotateAround(&around, 30, 2, 2);
    EXPECT_EQ(around.layout, layout);
    EXPECT_EQ(around.step, RowStride(6, layout));
    EXPECT_TRUE(AsAllocated(around));
  }
}

// dst takes the source's layout before it is allocated, so its stride is
// that layout's.
TEST(ImageRotate, DstTakesTheSourceLayoutAndStride) {
  TIppiImage src(Rgb8);
  resampletest::MakeRandomImage(src, 10, 6, 3);
  TIppiImage dst(Gray8);
  dst.Allocate(40, 40);
  ASSERT_EQ(src.RotateAround(&dst, 90, 5, 2), imagingkit::StatusOk);
  EXPECT_EQ(dst.layout, Rgb8);
  EXPECT_EQ(dst.width, 10);
  EXPECT_EQ(dst.height, 6);
  EXPECT_EQ(dst.step, RowStride(10, Rgb8));
}

TEST(ImageRotate, SourceAsItsOwnDst) {
  for (int layout : {Gray8, Rgb8, Rgba8}) {
    for (double angle : {30.0, 90.0, 211.5}) {
      TIppiImage image(layout);
      resampletest::MakeRandomImage(image, 9, 7, 12);
      TIppiImage separate(layout);
      ASSERT_EQ(image.Rotate(&separate, angle), imagingkit::StatusOk);
      TIppiImage aroundSeparate(layout);
      ASSERT_EQ(image.RotateAround(&aroundSeparate, angle, 2.5, 1), imagingkit::StatusOk);

      TIppiImage again(layout);
      again.Assign(image);
      ASSERT_EQ(image.Rotate(&image, angle), imagingkit::StatusOk);
      EXPECT_EQ(PixelBytes(image), PixelBytes(separate)) << layout << " " << angle;
      ASSERT_EQ(again.RotateAround(&again, angle, 2.5, 1), imagingkit::StatusOk);
      EXPECT_EQ(PixelBytes(again), PixelBytes(aroundSeparate)) << layout << " " << angle;
    }
  }
}

TEST(ImageRotate, NullDstIsRefused) {
  const TIppiImage src = NumberedGray(4, 4);
  EXPECT_EQ(src.Rotate(nullptr, 30), imagingkit::StatusNullPointerError);
  EXPECT_EQ(src.RotateAround(nullptr, 30, 1, 1), imagingkit::StatusNullPointerError);
}

}  // namespace
