// The kit resize: refusals, written area, sampling positions and exact
// values on tiny images, always into guarded destination buffers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "ImagingKit/Resize.h"
#include "ResampleTestSupport.h"
#include "gtest/gtest.h"

namespace {

using imagingkit::Rect;
using imagingkit::Size;
using imagingkit::Status;
using resampletest::GuardedPlane;

// A Gray8 source of width x height with value 10 * (row * width + column) + 1
// or, for a single row pattern, the same row repeated.
GuardedPlane GraySource(int width, int height, const std::vector<int>& row = {}) {
  GuardedPlane plane(width, height, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      *plane.At(x, y) = static_cast<std::uint8_t>(row.empty() ? 10 * (y * width + x) + 1 : row[x]);
    }
  }
  return plane;
}

Status ResizeGray(const GuardedPlane& src, GuardedPlane& dst, double factor, int code) {
  return imagingkit::ResizeGray8(src.data(), Size{src.width(), src.height()}, src.step(),
                                 Rect{0, 0, src.width(), src.height()}, dst.data(), dst.step(),
                                 Size{dst.width(), dst.height()}, factor, factor, code);
}

std::vector<int> Row(const GuardedPlane& plane, int y, int width) {
  std::vector<int> values;
  for (int x = 0; x < width; ++x) values.push_back(*plane.At(x, y));
  return values;
}

// Arguments of one call, starting from a valid one that each case breaks.
struct ResizeArgs {
  bool nullSrc = false;
  bool nullDst = false;
  Size srcSize{10, 10};
  int srcStep = 0;  // 0: the plane's
  Rect srcRect{0, 0, 10, 10};
  int dstStep = 0;
  Size dstRoiSize{20, 20};
  double xFactor = 2.0;
  double yFactor = 2.0;
  int interpolation = imagingkit::InterpolationLinear;
};

struct RefusalCase {
  const char* name;
  void (*breakArgs)(ResizeArgs&);
  Status expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

const RefusalCase kRefusals[] = {
    {"NullSource", [](ResizeArgs& a) { a.nullSrc = true; }, imagingkit::StatusNullPointerError},
    {"NullDestination", [](ResizeArgs& a) { a.nullDst = true; }, imagingkit::StatusNullPointerError},
    {"NullBeforeSize", [](ResizeArgs& a) { a.nullDst = true; a.srcSize.width = 0; },
     imagingkit::StatusNullPointerError},
    {"SourceWidthZero", [](ResizeArgs& a) { a.srcSize.width = 0; }, imagingkit::StatusSizeError},
    {"SourceHeightNegative", [](ResizeArgs& a) { a.srcSize.height = -3; }, imagingkit::StatusSizeError},
    {"RectWidthZero", [](ResizeArgs& a) { a.srcRect.width = 0; }, imagingkit::StatusSizeError},
    {"RectHeightZero", [](ResizeArgs& a) { a.srcRect.height = 0; }, imagingkit::StatusSizeError},
    {"RectOriginNegative", [](ResizeArgs& a) { a.srcRect.x = -1; }, imagingkit::StatusSizeError},
    {"RectOriginPastWidth", [](ResizeArgs& a) { a.srcRect.x = 10; }, imagingkit::StatusNoOperation},
    {"RectOriginPastHeight", [](ResizeArgs& a) { a.srcRect.y = 12; }, imagingkit::StatusNoOperation},
    {"WarningBeforeDestinationSize", [](ResizeArgs& a) { a.srcRect.y = 10; a.dstRoiSize.width = 0; },
     imagingkit::StatusNoOperation},
    {"DestinationWidthZero", [](ResizeArgs& a) { a.dstRoiSize.width = 0; }, imagingkit::StatusSizeError},
    {"DestinationHeightNegative", [](ResizeArgs& a) { a.dstRoiSize.height = -1; },
     imagingkit::StatusSizeError},
    {"SizeBeforeFactor", [](ResizeArgs& a) { a.dstRoiSize.height = 0; a.xFactor = 0.0; },
     imagingkit::StatusSizeError},
    {"FactorZero", [](ResizeArgs& a) { a.xFactor = 0.0; }, imagingkit::StatusBadArgumentError},
    {"FactorNegative", [](ResizeArgs& a) { a.yFactor = -2.0; }, imagingkit::StatusBadArgumentError},
    {"FactorNaN", [](ResizeArgs& a) { a.xFactor = kNaN; }, imagingkit::StatusBadArgumentError},
    {"FactorInfinite", [](ResizeArgs& a) { a.yFactor = kInfinity; }, imagingkit::StatusBadArgumentError},
    {"FactorBeforeCode", [](ResizeArgs& a) { a.xFactor = 0.0; a.interpolation = 3; },
     imagingkit::StatusBadArgumentError},
    {"SourceStepNegative", [](ResizeArgs& a) { a.srcStep = -1; }, imagingkit::StatusStepError},
    {"DestinationStepShort", [](ResizeArgs& a) { a.dstStep = 19; }, imagingkit::StatusStepError},
    {"CodeThree", [](ResizeArgs& a) { a.interpolation = 3; }, imagingkit::StatusInterpolationError},
    {"CodeZero", [](ResizeArgs& a) { a.interpolation = 0; }, imagingkit::StatusInterpolationError},
    {"SuperSamplingEnlarging", [](ResizeArgs& a) { a.interpolation = imagingkit::InterpolationSuper; },
     imagingkit::StatusInterpolationError},
    {"SuperSamplingOneAxisEnlarging",
     [](ResizeArgs& a) { a.interpolation = imagingkit::InterpolationSuper; a.xFactor = 0.5; },
     imagingkit::StatusInterpolationError},
    // 10 * 0.04 + 1e-7 is below 0.5: not even one column.
    {"WrittenAreaEmpty", [](ResizeArgs& a) { a.xFactor = 0.04; }, imagingkit::StatusSizeError},
};

class ResizeRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ResizeRefusal, WritesNothing) {
  GuardedPlane src = GraySource(10, 10);
  GuardedPlane dst(20, 20, 1);
  ResizeArgs args;
  GetParam().breakArgs(args);
  const Status status = imagingkit::ResizeGray8(
      args.nullSrc ? nullptr : src.data(), args.srcSize, args.srcStep == 0 ? src.step() : args.srcStep,
      args.srcRect, args.nullDst ? nullptr : dst.data(), args.dstStep == 0 ? dst.step() : args.dstStep,
      args.dstRoiSize, args.xFactor, args.yFactor, args.interpolation);
  EXPECT_EQ(status, GetParam().expected);
  EXPECT_TRUE(dst.PixelsUntouched());
  EXPECT_TRUE(dst.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Kit, ResizeRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KitResize, RefusesSourceAndDestinationSharingBytes) {
  GuardedPlane plane = GraySource(10, 10);
  const Status status = imagingkit::ResizeGray8(plane.data(), Size{10, 10}, plane.step(),
                                                Rect{0, 0, 10, 10}, plane.At(3, 3), plane.step(),
                                                Size{5, 5}, 0.5, 0.5, imagingkit::InterpolationLinear);
  EXPECT_EQ(status, imagingkit::StatusBadArgumentError);
  EXPECT_EQ(Row(plane, 3, 10), Row(GraySource(10, 10), 3, 10));
}

TEST(KitResize, OneColumnWhenTheScaledSideReachesHalfAPixel) {
  GuardedPlane src = GraySource(10, 1);
  GuardedPlane dst(4, 1, 1);
  // 10 * 0.05 = 0.5: one column, read at trunc(0.5 / 0.05 + 1e-7) = 10, held
  // to the last.
  ASSERT_EQ(imagingkit::ResizeGray8(src.data(), Size{10, 1}, src.step(), Rect{0, 0, 10, 1},
                                    dst.data(), dst.step(), Size{4, 1}, 0.05, 1.0,
                                    imagingkit::InterpolationNearest),
            imagingkit::StatusOk);
  EXPECT_EQ(*dst.At(0, 0), 91);
  EXPECT_EQ(*dst.At(1, 0), resampletest::kSentinel);
}

// (16 + 0.5) / 0.55 comes out as 29.999999999999996: the 1e-7 keeps column 30.
TEST(KitResize, NearestToleranceKeepsNearlyWholePositions) {
  std::vector<int> row(40);
  for (int x = 0; x < 40; ++x) row[x] = x;
  GuardedPlane src = GraySource(40, 1, row);
  GuardedPlane dst(22, 1, 1);
  ASSERT_EQ(imagingkit::ResizeGray8(src.data(), Size{40, 1}, src.step(), Rect{0, 0, 40, 1},
                                    dst.data(), dst.step(), Size{22, 1}, 0.55, 1.0,
                                    imagingkit::InterpolationNearest),
            imagingkit::StatusOk);
  EXPECT_EQ(*dst.At(16, 0), 30);
}

// Nearest neighbour reads column trunc((i + 0.5) / factor + 1e-7).
TEST(KitResize, NearestPicksExactSourcePixels) {
  struct Case {
    int width, height;
    double factor;
    Size dstSize;
    std::vector<int> columns, rows;
  };
  const Case cases[] = {
      {4, 2, 2.0, {8, 4}, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1}},
      {8, 4, 0.5, {4, 2}, {1, 3, 5, 7}, {1, 3}},
      {4, 4, 0.75, {3, 3}, {0, 2, 3}, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    GuardedPlane src = GraySource(c.width, c.height);
    GuardedPlane dst(c.dstSize.width, c.dstSize.height, 1);
    ASSERT_EQ(ResizeGray(src, dst, c.factor, imagingkit::InterpolationNearest), imagingkit::StatusOk);
    for (int j = 0; j < c.dstSize.height; ++j) {
      for (int i = 0; i < c.dstSize.width; ++i) {
        EXPECT_EQ(*dst.At(i, j), *src.At(c.columns[i], c.rows[j]))
            << "factor " << c.factor << " pixel " << i << "," << j;
      }
    }
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

// Linear: source position i * 3 / 7 on a row 0, 30, 60, 90 scaled by 2.
TEST(KitResize, LinearPlacesTheFirstAndLastColumnOnTheSourceEnds) {
  GuardedPlane src = GraySource(4, 2, {0, 30, 60, 90});
  GuardedPlane dst(8, 4, 1);
  ASSERT_EQ(ResizeGray(src, dst, 2.0, imagingkit::InterpolationLinear), imagingkit::StatusOk);
  const std::vector<int> expected = {0, 13, 26, 39, 51, 64, 77, 90};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Row(dst, j, 8), expected) << "row " << j;
  EXPECT_TRUE(dst.GuardsIntact());
}

// At position 1.5 between 32 and 160 with neighbours 0 and 160 the codes part:
// linear 96, Catmull-Rom (-0 + 9 * 32 + 9 * 160 - 160) / 16 = 98.
TEST(KitResize, CubicIsCatmullRom) {
  GuardedPlane src = GraySource(4, 4, {0, 32, 160, 160});
  GuardedPlane linear(3, 3, 1);
  GuardedPlane cubic(3, 3, 1);
  ASSERT_EQ(ResizeGray(src, linear, 0.75, imagingkit::InterpolationLinear), imagingkit::StatusOk);
  ASSERT_EQ(ResizeGray(src, cubic, 0.75, imagingkit::InterpolationCubic), imagingkit::StatusOk);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(Row(linear, j, 3), (std::vector<int>{0, 96, 160}));
    EXPECT_EQ(Row(cubic, j, 3), (std::vector<int>{0, 98, 160}));
  }
}

// Super-sampling by 0.75: pixel 0 covers [0, 4/3), pixel 1 [4/3, 8/3), pixel 2
// [8/3, 4), each source pixel weighted by its overlap.
TEST(KitResize, SuperSamplingWeighsPartlyCoveredPixels) {
  GuardedPlane src = GraySource(4, 4, {0, 120, 240, 60});
  GuardedPlane dst(3, 3, 1);
  ASSERT_EQ(ResizeGray(src, dst, 0.75, imagingkit::InterpolationSuper), imagingkit::StatusOk);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(Row(dst, j, 3), (std::vector<int>{30, 180, 105}));

  GuardedPlane blocks = GraySource(4, 2, {0, 100, 7, 8});
  *blocks.At(0, 1) = 40;
  *blocks.At(1, 1) = 61;
  GuardedPlane halved(2, 1, 1);
  ASSERT_EQ(ResizeGray(blocks, halved, 0.5, imagingkit::InterpolationSuper), imagingkit::StatusOk);
  EXPECT_EQ(*halved.At(0, 0), 50);  // (0 + 100 + 40 + 61) / 4 = 50.25
  EXPECT_EQ(*halved.At(1, 0), 8);   // (7 + 8 + 7 + 8) / 4 = 7.5, rounded to nearest
  EXPECT_TRUE(halved.GuardsIntact());
}

// The destination area handed in is cut to trunc(factor * n + 1e-7): 10
// pixels by 0.75 fill 7 of 8 columns and rows, for every code.
TEST(KitResize, WrittenAreaStopsAtTheScaledSourceSize) {
  for (int code : {1, 2, 4, 8, 16}) {
    GuardedPlane src = GraySource(10, 10, std::vector<int>(10, 7));
    GuardedPlane dst(8, 8, 1);
    ASSERT_EQ(ResizeGray(src, dst, 0.75, code), imagingkit::StatusOk) << "code " << code;
    for (int j = 0; j < 8; ++j) {
      for (int i = 0; i < 8; ++i) {
        const bool written = i < 7 && j < 7;
        EXPECT_EQ(*dst.At(i, j) != resampletest::kSentinel, written)
            << "code " << code << " pixel " << i << "," << j;
      }
    }
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

// Only the source rectangle is read, and its part beyond the image is left
// out: resizing rectangle (2, 1, 9, 8) of a 12 x 10 image equals resizing a
// 9 x 8 copy of it, whatever the rectangle's width past the edge.
TEST(KitResize, ReadsOnlyTheSourceRectangle) {
  GuardedPlane whole(12, 10, 3);
  resampletest::FillRandomBytes(whole.data(), whole.step(), 36, 10, 7);
  GuardedPlane part(10, 9, 3);
  for (int y = 0; y < 9; ++y) std::memcpy(part.At(0, y), whole.At(2, y + 1), 30);
  for (int code : {1, 2, 4, 8, 16}) {
    const double factor = code == 8 ? 0.6 : 1.7;
    GuardedPlane fromRect(17, 16, 3);
    GuardedPlane fromCopy(17, 16, 3);
    ASSERT_EQ(imagingkit::ResizeRgb8(whole.data(), Size{12, 10}, whole.step(), Rect{2, 1, 40, 9},
                                     fromRect.data(), fromRect.step(), Size{17, 16}, factor, factor,
                                     code),
              imagingkit::StatusOk);
    ASSERT_EQ(imagingkit::ResizeRgb8(part.data(), Size{10, 9}, part.step(), Rect{0, 0, 10, 9},
                                     fromCopy.data(), fromCopy.step(), Size{17, 16}, factor, factor,
                                     code),
              imagingkit::StatusOk);
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(std::memcmp(fromRect.At(0, y), fromCopy.At(0, y), 17 * 3), 0)
          << "code " << code << " row " << y;
    }
  }
}

// Small sources fall back to narrower filters, judged on the whole source:
// the result equals the narrower code's; just above each limit it does not.
struct FallBackCase {
  int width, height;
  int code, sameAs;
  bool equal;
};

void PrintTo(const FallBackCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " code " << c.code << (c.equal ? " as " : " unlike ") << c.sameAs;
}

class ResizeFallBack : public ::testing::TestWithParam<FallBackCase> {};

TEST_P(ResizeFallBack, MatchesTheNarrowerFilter) {
  const FallBackCase& c = GetParam();
  GuardedPlane src(c.width, c.height, 1);
  resampletest::FillRandomBytes(src.data(), src.step(), c.width, c.height, 11);
  const double factor = 2.3;
  const Size out{static_cast<int>(c.width * factor), static_cast<int>(c.height * factor)};
  GuardedPlane a(out.width, out.height, 1);
  GuardedPlane b(out.width, out.height, 1);
  ASSERT_EQ(ResizeGray(src, a, factor, c.code), imagingkit::StatusOk);
  ASSERT_EQ(ResizeGray(src, b, factor, c.sameAs), imagingkit::StatusOk);
  bool same = true;
  for (int y = 0; y < out.height; ++y) same = same && std::memcmp(a.At(0, y), b.At(0, y), out.width) == 0;
  EXPECT_EQ(same, c.equal);
  EXPECT_TRUE(a.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Kit, ResizeFallBack,
    ::testing::Values(FallBackCase{3, 100, 16, 2, true}, FallBackCase{3, 100, 4, 2, true},
                      FallBackCase{100, 3, 16, 2, true}, FallBackCase{6, 6, 16, 4, true},
                      FallBackCase{7, 40, 16, 4, true}, FallBackCase{1, 100, 2, 1, true},
                      FallBackCase{1, 100, 4, 1, true}, FallBackCase{1, 100, 16, 1, true},
                      FallBackCase{100, 1, 16, 1, true}, FallBackCase{8, 8, 16, 4, false},
                      FallBackCase{4, 100, 4, 2, false}, FallBackCase{2, 100, 2, 1, false}));

// Super-sampling has no fall-back: a 1 x 6 source still averages.
TEST(KitResize, SuperSamplingAveragesEvenOneColumnSources) {
  GuardedPlane src = GraySource(1, 6, {});
  GuardedPlane dst(1, 3, 1);
  ASSERT_EQ(ResizeGray(src, dst, 0.5, imagingkit::InterpolationSuper), imagingkit::StatusOk);
  EXPECT_EQ(*dst.At(0, 0), 6);   // (1 + 11) / 2
  EXPECT_EQ(*dst.At(0, 2), 46);  // (41 + 51) / 2
}

// Float pixels come through nearest neighbour and through positions that
// fall on source pixels bit for bit, NaN and infinities included.
TEST(KitResize, FloatValuesOnSourcePositionsAreExact) {
  GuardedPlane src(10, 10, 12);
  resampletest::FillRandomFloats(src.data(), src.step(), 30, 10, 5);
  resampletest::StoreFloat(src.At(0, 0), std::numeric_limits<float>::infinity());
  resampletest::StoreFloat(src.At(9, 9) + 4, 1e-40f);
  for (int code : {1, 2, 4, 8, 16}) {
    GuardedPlane dst(10, 10, 12);
    ASSERT_EQ(imagingkit::ResizeRgb32f(src.data(), Size{10, 10}, src.step(), Rect{0, 0, 10, 10},
                                       dst.data(), dst.step(), Size{10, 10}, 1.0, 1.0, code),
              imagingkit::StatusOk);
    for (int y = 0; y < 10; ++y) {
      EXPECT_EQ(std::memcmp(dst.At(0, y), src.At(0, y), 120), 0) << "code " << code << " row " << y;
    }
  }
}

// Filters with negative lobes overshoot: 8-bit results are held to 0..255,
// floats near the range's end become infinity rather than undefined values.
TEST(KitResize, OvershootIsHeldToTheRange) {
  GuardedPlane bytes = GraySource(8, 8, {0, 0, 0, 0, 255, 255, 255, 255});
  GuardedPlane out(19, 19, 1);
  ASSERT_EQ(ResizeGray(bytes, out, 2.4, imagingkit::InterpolationLanczos), imagingkit::StatusOk);
  // Column i samples source position i * 7 / 18.2; the step lies at 3.5. A
  // value that wrapped instead of being held lands on the wrong side of 128.
  for (int i = 0; i < 19; ++i) {
    const double position = i * 7 / 18.2;
    if (position < 3.5) {
      EXPECT_LT(*out.At(i, 5), 128) << "column " << i;
    } else {
      EXPECT_GT(*out.At(i, 5), 128) << "column " << i;
    }
  }

  GuardedPlane floats(8, 8, 4);
  const float big = std::numeric_limits<float>::max();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) resampletest::StoreFloat(floats.At(x, y), x < 4 ? -big : big);
  }
  GuardedPlane scaled(19, 19, 4);
  ASSERT_EQ(imagingkit::ResizeGray32f(floats.data(), Size{8, 8}, floats.step(), Rect{0, 0, 8, 8},
                                      scaled.data(), scaled.step(), Size{19, 19}, 2.4, 2.4,
                                      imagingkit::InterpolationLanczos),
            imagingkit::StatusOk);
  bool sawInfinity = false;
  for (int i = 0; i < 19; ++i) {
    const float value = resampletest::LoadFloat(scaled.At(i, 3));
    EXPECT_FALSE(std::isnan(value)) << "column " << i;
    sawInfinity = sawInfinity || std::isinf(value);
  }
  EXPECT_TRUE(sawInfinity);
  EXPECT_TRUE(scaled.GuardsIntact());
}

}  // namespace
