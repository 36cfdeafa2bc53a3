// TIppiImage::Resize: the size of dst under both sizing rules, what is
// written, what a refused call leaves, and resizing an image into itself.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "ImagingKit/Resize.h"
#include "IppiImage.h"
#include "ResampleTestSupport.h"
#include "gtest/gtest.h"

namespace {

using resampletest::AsAllocated;
using resampletest::PixelBytes;

struct SizingCase {
  int width, height;
  double factor;
  bool truncate;
  int expectedWidth, expectedHeight;
};

void PrintTo(const SizingCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " by " << c.factor << (c.truncate ? " truncating" : " rounding");
}

class ResizeSizing : public ::testing::TestWithParam<SizingCase> {};

TEST_P(ResizeSizing, GivesDstTheRuleSize) {
  const SizingCase& c = GetParam();
  TIppiImage src(Rgb8);
  resampletest::MakeRandomImage(src, c.width, c.height, 1);
  TIppiImage dst(Gray8);
  dst.truncateOnResize = c.truncate;
  EXPECT_EQ(src.Resize(&dst, c.factor, 0, imagingkit::InterpolationLinear), imagingkit::StatusOk);
  EXPECT_EQ(dst.layout, Rgb8);
  EXPECT_EQ(dst.width, c.expectedWidth);
  EXPECT_EQ(dst.height, c.expectedHeight);
  EXPECT_EQ(dst.roiSize.width, c.expectedWidth);
  EXPECT_EQ(dst.step, RowStride(c.expectedWidth, Rgb8));
}

INSTANTIATE_TEST_SUITE_P(
    Image, ResizeSizing,
    ::testing::Values(
        // Truncating: an exact product loses a pixel up to factor 2.
        SizingCase{10, 10, 0.5, true, 4, 4}, SizingCase{10, 10, 0.75, true, 7, 7},
        SizingCase{10, 10, 1.0, true, 9, 9}, SizingCase{10, 10, 1.5, true, 14, 14},
        SizingCase{10, 10, 2.0, true, 19, 19}, SizingCase{10, 10, 3.0, true, 30, 30},
        SizingCase{10, 10, 0.5, false, 5, 5}, SizingCase{10, 10, 0.75, false, 8, 8},
        SizingCase{10, 10, 1.0, false, 10, 10}, SizingCase{10, 10, 1.5, false, 15, 15},
        SizingCase{10, 10, 2.0, false, 20, 20}, SizingCase{10, 10, 3.0, false, 30, 30},
        // Width and height are sized apart; halves round to even.
        SizingCase{10, 6, 0.5, true, 4, 2}, SizingCase{7, 5, 0.5, false, 4, 2},
        SizingCase{13, 9, 0.3, true, 3, 2}));

// With the flag cleared the area that the factor covers can be smaller than
// dst: 10 by 0.75 is sized 8 but trunc(7.5 + 1e-7) = 7 columns and rows are
// written, the last ones stay as allocated.
TEST(ImageResize, RoundedUpSizeLeavesTheLastColumnAsAllocated) {
  for (int code : {1, 2, 4, 8, 16}) {
    TIppiImage src(Rgba8);
    src.Allocate(10, 10);
    for (int r = 0; r < 10; ++r) std::memset(src.Row(r), 200, 40);
    TIppiImage dst(Rgba8);
    dst.truncateOnResize = false;
    ASSERT_EQ(src.Resize(&dst, 0.75, 0, code), imagingkit::StatusOk) << code;
    ASSERT_EQ(dst.width, 8);
    for (int r = 0; r < 8; ++r) {
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t* p = dst.Row(r) + 4 * x;
        const bool written = r < 7 && x < 7;
        EXPECT_EQ(p[0], written ? 200 : 0) << code << ": " << x << "," << r;
        EXPECT_EQ(p[3], written ? 200 : 255) << code << ": " << x << "," << r;
      }
    }
  }
}

// By 1.0 the sample positions fall on source pixels: truncation keeps the
// first 9 x 9 unchanged, and with the flag cleared the copy is exact.
TEST(ImageResize, FactorOneKeepsPixels) {
  for (int layout : {Gray8, Rgb8, Rgba8, Gray32f, Rgb32f, Rgba32f}) {
    TIppiImage src(layout);
    resampletest::MakeRandomImage(src, 10, 10, 4);
    const int bytesPerPixel = BytesPerPixel(layout);
    for (int code : {1, 2, 4, 16}) {
      TIppiImage truncated(Gray8);
      ASSERT_EQ(src.Resize(&truncated, 1.0, 0, code), imagingkit::StatusOk);
      ASSERT_EQ(truncated.width, 9);
      for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(std::memcmp(truncated.Row(r), src.Row(r), 9 * bytesPerPixel), 0)
            << "layout " << layout << " code " << code << " row " << r;
      }
    }
    for (int code : {1, 2, 4, 8, 16}) {
      TIppiImage copy(Gray8);
      copy.truncateOnResize = false;
      ASSERT_EQ(src.Resize(&copy, 1.0, 0, code), imagingkit::StatusOk);
      EXPECT_EQ(PixelBytes(copy), PixelBytes(src)) << "layout " << layout << " code " << code;
    }
  }
}

// A constant image stays constant under every code, factor and layout; the
// channels carry different values so that a channel mix-up shows.
class ResizeConstant : public ::testing::TestWithParam<std::tuple<int /*layout*/, int /*code*/>> {};

TEST_P(ResizeConstant, StaysConstant) {
  const int layout = std::get<0>(GetParam());
  const int code = std::get<1>(GetParam());
  const int channels = resampletest::ChannelsOf(layout);
  const bool isFloat = resampletest::IsFloatLayout(layout);
  const float floatValues[4] = {0.1f, -7.25f, 1e-3f, 0.9f};
  const std::uint8_t byteValues[4] = {3, 77, 254, 128};
  TIppiImage src(layout);
  src.Allocate(11, 9);
  for (int r = 0; r < 9; ++r) {
    for (int x = 0; x < 11; ++x) {
      for (int c = 0; c < channels; ++c) {
        if (isFloat) {
          resampletest::StoreFloat(src.Row(r) + 4 * (x * channels + c), floatValues[c]);
        } else {
          src.Row(r)[x * channels + c] = byteValues[c];
        }
      }
    }
  }
  for (double factor : {0.3, 0.5, 0.75, 1.0, 1.7, 2.0, 3.3}) {
    if (code == imagingkit::InterpolationSuper && factor > 1.0) continue;
    TIppiImage dst(Gray8);
    ASSERT_EQ(src.Resize(&dst, factor, 0, code), imagingkit::StatusOk) << factor;
    for (int r = 0; r < dst.height; ++r) {
      for (int x = 0; x < dst.width; ++x) {
        for (int c = 0; c < channels; ++c) {
          if (isFloat) {
            ASSERT_EQ(resampletest::LoadFloat(dst.Row(r) + 4 * (x * channels + c)), floatValues[c])
                << "factor " << factor << " at " << x << "," << r;
          } else {
            ASSERT_EQ(dst.Row(r)[x * channels + c], byteValues[c])
                << "factor " << factor << " at " << x << "," << r;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Image, ResizeConstant,
                         ::testing::Combine(::testing::Values(Gray8, Rgb8, Rgba8, Gray32f, Rgb32f,
                                                              Rgba32f),
                                            ::testing::Values(1, 2, 4, 8, 16)),
                         [](const auto& info) {
                           return "Layout" + std::to_string(std::get<0>(info.param)) + "Code" +
                                  std::to_string(std::get<1>(info.param));
                         });

// The fourth byte of Rgba8 is resampled with the other three.
TEST(ImageResize, Rgba8ResamplesTheFourthByte) {
  TIppiImage src(Rgba8);
  src.Allocate(8, 8);
  for (int r = 0; r < 8; ++r) {
    for (int x = 0; x < 8; ++x) std::memset(src.Row(r) + 4 * x, 30 * x, 4);
  }
  for (int code : {1, 2, 4, 8, 16}) {
    TIppiImage dst(Rgba8);
    const double factor = code == imagingkit::InterpolationSuper ? 0.6 : 2.2;
    ASSERT_EQ(src.Resize(&dst, factor, 0, code), imagingkit::StatusOk);
    bool alphaVaries = false;
    for (int r = 0; r < dst.height; ++r) {
      for (int x = 0; x < dst.width; ++x) {
        const std::uint8_t* p = dst.Row(r) + 4 * x;
        EXPECT_EQ(p[3], p[0]) << "code " << code << " at " << x << "," << r;
        alphaVaries = alphaVaries || p[3] != dst.Row(0)[3];
      }
    }
    EXPECT_TRUE(alphaVaries) << code;
  }
}

// What the kit refuses leaves dst at its computed size and as allocated.
TEST(ImageResize, RefusedCodesLeaveDstAsAllocated) {
  struct Case {
    int code;
    double factor;
    int expectedSide;
  };
  for (const Case& c : {Case{3, 0.5, 4}, Case{0, 1.5, 14}, Case{8, 2.0, 19}, Case{5, 1.0, 9}}) {
    for (int layout : {Gray8, Rgba8, Rgb32f}) {
      TIppiImage src(layout);
      resampletest::MakeRandomImage(src, 10, 10, 2);
      TIppiImage dst(layout);
      EXPECT_LT(src.Resize(&dst, c.factor, 0, c.code), 0) << c.code;
      EXPECT_EQ(dst.width, c.expectedSide);
      EXPECT_EQ(dst.height, c.expectedSide);
      EXPECT_TRUE(AsAllocated(dst)) << "code " << c.code << " layout " << layout;
    }
  }
}

// A factor that gives no usable size makes dst an empty image of the
// source's layout; none is handed to the allocation.
TEST(ImageResize, UnusableFactorsLeaveDstEmpty) {
  const double factors[] = {-1.0, 0.0, 1e-17, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e300, -1e300};
  for (double factor : factors) {
    TIppiImage src(Rgb8);
    resampletest::MakeRandomImage(src, 10, 10, 3);
    TIppiImage dst(Gray8);
    dst.Allocate(5, 5);
    EXPECT_LT(src.Resize(&dst, factor, 0, imagingkit::InterpolationLinear), 0) << factor;
    EXPECT_EQ(dst.layout, Rgb8) << factor;
    EXPECT_EQ(dst.width, 0) << factor;
    EXPECT_EQ(dst.height, 0) << factor;
    EXPECT_EQ(dst.roiSize.width, 0) << factor;
  }
}

// A size that fits an int but not a buffer is refused cleanly as well.
TEST(ImageResize, OversizedResultIsRefusedAndLeavesDstEmpty) {
  TIppiImage src(Rgba32f);
  resampletest::MakeRandomImage(src, 10, 10, 3);
  TIppiImage dst(Rgba32f);
  EXPECT_EQ(src.Resize(&dst, 50000.0, 0, imagingkit::InterpolationNearest),
            imagingkit::StatusSizeError);
  EXPECT_EQ(dst.layout, Rgba32f);
  EXPECT_EQ(dst.width, 0);
  EXPECT_EQ(dst.height, 0);
}

// An empty source gives an empty dst of its layout.
TEST(ImageResize, EmptySourceGivesEmptyDst) {
  TIppiImage never(Rgba8);
  TIppiImage dst(Gray8);
  dst.Allocate(3, 3);
  never.Resize(&dst, 2.0, 0, imagingkit::InterpolationLinear);
  EXPECT_EQ(dst.layout, Rgba8);
  EXPECT_EQ(dst.width, 0);
  EXPECT_EQ(dst.height, 0);
}

// A layout code without a kit resize gets the code and the size, no pixels.
TEST(ImageResize, UnknownLayoutIsSizedButNotWritten) {
  TIppiImage src(9);
  src.Allocate(10, 10);
  std::memset(src.data, 7, src.BufferSize());
  TIppiImage dst(Gray8);
  src.Resize(&dst, 2.0, 0, imagingkit::InterpolationLinear);
  EXPECT_EQ(dst.layout, 9);
  EXPECT_EQ(dst.width, 19);
  EXPECT_EQ(dst.step, RowStride(19, 9));
  EXPECT_TRUE(AsAllocated(dst));
}

// dst == source works through a copy and matches a separate dst.
TEST(ImageResize, SourceAsItsOwnDst) {
  for (int layout : {Gray8, Rgb8, Rgba8, Gray32f, Rgba32f}) {
    for (int code : {1, 2, 4, 8, 16}) {
      const double factor = code == imagingkit::InterpolationSuper ? 0.7 : 1.8;
      TIppiImage image(layout);
      resampletest::MakeRandomImage(image, 9, 12, 8);
      TIppiImage separate(Gray8);
      ASSERT_EQ(image.Resize(&separate, factor, 0, code), imagingkit::StatusOk);
      ASSERT_EQ(image.Resize(&image, factor, 0, code), imagingkit::StatusOk);
      EXPECT_EQ(image.layout, layout);
      EXPECT_EQ(image.width, separate.width);
      EXPECT_EQ(image.height, separate.height);
      EXPECT_EQ(PixelBytes(image), PixelBytes(separate)) << "layout " << layout << " code " << code;
    }
  }
}

TEST(ImageResize, NullDstIsRefused) {
  TIppiImage src(Gray8);
  src.Allocate(4, 4);
  EXPECT_EQ(src.Resize(nullptr, 2.0, 0, imagingkit::InterpolationLinear),
            imagingkit::StatusNullPointerError);
}

}  // namespace
