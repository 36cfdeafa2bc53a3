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
using resampletest::SentinelPlane;

// A Gray8 source of width x height with value 10 * (row * width + column) + 1
// or, for a single row pattern, the same row repeated.
GuardedPixels GraySource(int width, int height, const std::vector<int>& row = {}) {
  // Every pixel starts at the pattern value, so GraySource(10, 10) gives 1 at (0, 0) and 991
  // truncated to a byte at (9, 9).
  GuardedPixels plane = SentinelPlane(width, height, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      *plane.Pixel(x, y) = static_cast<std::uint8_t>(row.empty() ? 10 * (y * width + x) + 1 : row[x]);
    }
  }
  return plane;
}

// One factor serves both axes and the whole source is the rectangle.
Status ResizeGray(const GuardedPixels& src, GuardedPixels& dst, double factor, int code) {
  return imagingkit::ResizeGray8(src.Data(), Size{src.Width(), src.Height()}, src.Step(),
                                 Rect{0, 0, src.Width(), src.Height()}, dst.Data(), dst.Step(),
                                 Size{dst.Width(), dst.Height()}, factor, factor, code);
}

// Copies the first width bytes of row y as ints, so gtest shows readable rows on failure.
std::vector<int> Row(const GuardedPixels& plane, int y, int width) {
  std::vector<int> values;
  for (int x = 0; x < width; ++x) values.push_back(*plane.Pixel(x, y));
  return values;
}

// Arguments of one call, starting from a valid one that each case breaks.
struct ResizeArgs {
  // The defaults describe a valid call: 10 x 10 into 20 x 20 by 2, linear; each refusal case
  // changes one or two fields.
  bool nullSrc = false;
  bool nullDst = false;
  Size srcSize{10, 10};
  int srcStep = 0;  // 0: the plane's
  Rect srcRect{0, 0, 10, 10};
  // As with srcStep, 0 stands for the destination plane's own step.
  int dstStep = 0;
  Size dstRoiSize{20, 20};
  double xFactor = 2.0;
  double yFactor = 2.0;
  int interpolation = imagingkit::InterpolationLinear;
};

// breakArgs edits the valid arguments into the broken call and expected is the status it must
// return.
struct RefusalCase {
  const char* name;
  void (*breakArgs)(ResizeArgs&);
  Status expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The cases named "...Before..." break two things at once and fix which check wins: null pointers
// before sizes, an origin outside the image before the destination size, sizes before factors, and
// factors before the code. An origin at or past the edge gives StatusNoOperation, not an error.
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

// A refused call must return the listed status without writing any destination pixel or guard
// byte.
TEST_P(ResizeRefusal, WritesNothing) {
  GuardedPixels src = GraySource(10, 10);
  GuardedPixels dst = SentinelPlane(20, 20, 1);
  ResizeArgs args;
  GetParam().breakArgs(args);
  // Steps left at 0 are replaced by the planes' real steps, so only a case that sets a step tests
  // one.
  const Status status = imagingkit::ResizeGray8(
      args.nullSrc ? nullptr : src.Data(), args.srcSize, args.srcStep == 0 ? src.Step() : args.srcStep,
      args.srcRect, args.nullDst ? nullptr : dst.Data(), args.dstStep == 0 ? dst.Step() : args.dstStep,
      args.dstRoiSize, args.xFactor, args.yFactor, args.interpolation);
  EXPECT_EQ(status, GetParam().expected);
  EXPECT_TRUE(dst.PixelsUntouched());
  EXPECT_TRUE(dst.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Kit, ResizeRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The destination starts at pixel (3, 3) of the source plane, so both ranges share bytes.
TEST(KitResize, RefusesSourceAndDestinationSharingBytes) {
  GuardedPixels plane = GraySource(10, 10);
  const Status status = imagingkit::ResizeGray8(plane.Data(), Size{10, 10}, plane.Step(),
                                                Rect{0, 0, 10, 10}, plane.Pixel(3, 3), plane.Step(),
                                                Size{5, 5}, 0.5, 0.5, imagingkit::InterpolationLinear);
  EXPECT_EQ(status, imagingkit::StatusBadArgumentError);
  // Row 3 lies inside the destination range; comparing it with a fresh source shows nothing was
  // written.
  EXPECT_EQ(Row(plane, 3, 10), Row(GraySource(10, 10), 3, 10));
}

TEST(KitResize, OneColumnWhenTheScaledSideReachesHalfAPixel) {
  GuardedPixels src = GraySource(10, 1);
  GuardedPixels dst = SentinelPlane(4, 1, 1);
  // 10 * 0.05 = 0.5: one column, read at trunc(0.5 / 0.05 + 1e-7) = 10, held
  // to the last.
  ASSERT_EQ(imagingkit::ResizeGray8(src.Data(), Size{10, 1}, src.Step(), Rect{0, 0, 10, 1},
                                    dst.Data(), dst.Step(), Size{4, 1}, 0.05, 1.0,
                                    imagingkit::InterpolationNearest),
            imagingkit::StatusOk);
  // Column 10 is held to column 9, whose value is 10 * 9 + 1 = 91.
  EXPECT_EQ(*dst.Pixel(0, 0), 91);
  // Only one column is written; the second stays at the sentinel.
  EXPECT_EQ(*dst.Pixel(1, 0), resampletest::kSentinel);
}

// (16 + 0.5) / 0.55 comes out as 29.999999999999996: the 1e-7 keeps column 30.
TEST(KitResize, NearestToleranceKeepsNearlyWholePositions) {
  // Each pixel equals its column, so the value read names the column chosen.
  std::vector<int> row(40);
  for (int x = 0; x < 40; ++x) row[x] = x;
  GuardedPixels src = GraySource(40, 1, row);
  GuardedPixels dst = SentinelPlane(22, 1, 1);
  ASSERT_EQ(imagingkit::ResizeGray8(src.Data(), Size{40, 1}, src.Step(), Rect{0, 0, 40, 1},
                                    dst.Data(), dst.Step(), Size{22, 1}, 0.55, 1.0,
                                    imagingkit::InterpolationNearest),
            imagingkit::StatusOk);
  EXPECT_EQ(*dst.Pixel(16, 0), 30);
}

// Nearest neighbour reads column trunc((i + 0.5) / factor + 1e-7).
TEST(KitResize, NearestPicksExactSourcePixels) {
  struct Case {
    int width, height;
    double factor;
    Size dstSize;
    std::vector<int> columns, rows;
  };
  // By 2, column 1 reads trunc(1.5 / 2) = 0; by 0.5, column 0 reads trunc(0.5 / 0.5) = 1; by 0.75,
  // column 2 reads trunc(2.5 / 0.75) = 3.
  const Case cases[] = {
      {4, 2, 2.0, {8, 4}, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1}},
      {8, 4, 0.5, {4, 2}, {1, 3, 5, 7}, {1, 3}},
      {4, 4, 0.75, {3, 3}, {0, 2, 3}, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    GuardedPixels src = GraySource(c.width, c.height);
    GuardedPixels dst = SentinelPlane(c.dstSize.width, c.dstSize.height, 1);
    ASSERT_EQ(ResizeGray(src, dst, c.factor, imagingkit::InterpolationNearest), imagingkit::StatusOk);
    for (int j = 0; j < c.dstSize.height; ++j) {
      for (int i = 0; i < c.dstSize.width; ++i) {
        EXPECT_EQ(*dst.Pixel(i, j), *src.Pixel(c.columns[i], c.rows[j]))
            << "factor " << c.factor << " pixel " << i << "," << j;
      }
    }
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

// Linear: source position i * 3 / 7 on a row 0, 30, 60, 90 scaled by 2.
TEST(KitResize, LinearPlacesTheFirstAndLastColumnOnTheSourceEnds) {
  // Every row repeats 0, 30, 60, 90, so the vertical pass leaves values unchanged.
  GuardedPixels src = GraySource(4, 2, {0, 30, 60, 90});
  GuardedPixels dst = SentinelPlane(8, 4, 1);
  ASSERT_EQ(ResizeGray(src, dst, 2.0, imagingkit::InterpolationLinear), imagingkit::StatusOk);
  // Column 1 sits at 3/7, giving 30 * 3/7 = 12.86, stored as 13; column 3 gives 38.57, stored as
  // 39: results are rounded to nearest.
  const std::vector<int> expected = {0, 13, 26, 39, 51, 64, 77, 90};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Row(dst, j, 8), expected) << "row " << j;
  EXPECT_TRUE(dst.GuardsIntact());
}

// At position 1.5 between 32 and 160 with neighbours 0 and 160 the codes part:
// linear 96, Catmull-Rom (-0 + 9 * 32 + 9 * 160 - 160) / 16 = 98.
TEST(KitResize, CubicIsCatmullRom) {
  // By 0.75 the three columns sit at 0, 1.5 and 3, so only the middle one tells the codes apart.
  GuardedPixels src = GraySource(4, 4, {0, 32, 160, 160});
  GuardedPixels linear = SentinelPlane(3, 3, 1);
  GuardedPixels cubic = SentinelPlane(3, 3, 1);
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
  // Pixel 0 gives (120 / 3) / (4/3) = 30, pixel 1 gives (80 + 160) / (4/3) = 180, pixel 2 gives
  // (80 + 60) / (4/3) = 105.
  GuardedPixels src = GraySource(4, 4, {0, 120, 240, 60});
  GuardedPixels dst = SentinelPlane(3, 3, 1);
  ASSERT_EQ(ResizeGray(src, dst, 0.75, imagingkit::InterpolationSuper), imagingkit::StatusOk);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(Row(dst, j, 3), (std::vector<int>{30, 180, 105}));

  // Both rows start as 0, 100, 7, 8; the two writes below make the left 2 x 2 block differ between
  // rows.
  GuardedPixels blocks = GraySource(4, 2, {0, 100, 7, 8});
  *blocks.Pixel(0, 1) = 40;
  *blocks.Pixel(1, 1) = 61;
  GuardedPixels halved = SentinelPlane(2, 1, 1);
  ASSERT_EQ(ResizeGray(blocks, halved, 0.5, imagingkit::InterpolationSuper), imagingkit::StatusOk);
  EXPECT_EQ(*halved.Pixel(0, 0), 50);  // (0 + 100 + 40 + 61) / 4 = 50.25
  EXPECT_EQ(*halved.Pixel(1, 0), 8);   // (7 + 8 + 7 + 8) / 4 = 7.5, rounded to nearest
  EXPECT_TRUE(halved.GuardsIntact());
}

// The destination area handed in is cut to trunc(factor * n + 1e-7): 10
// pixels by 0.75 fill 7 of 8 columns and rows, for every code.
TEST(KitResize, WrittenAreaStopsAtTheScaledSourceSize) {
  // Every code, including super-sampling, is cut to the same written area.
  for (int code : {1, 2, 4, 8, 16}) {
    GuardedPixels src = GraySource(10, 10, std::vector<int>(10, 7));
    GuardedPixels dst = SentinelPlane(8, 8, 1);
    ASSERT_EQ(ResizeGray(src, dst, 0.75, code), imagingkit::StatusOk) << "code " << code;
    for (int j = 0; j < 8; ++j) {
      for (int i = 0; i < 8; ++i) {
        const bool written = i < 7 && j < 7;
        // Written pixels are told apart from unwritten ones only by the sentinel value.
        EXPECT_EQ(*dst.Pixel(i, j) != resampletest::kSentinel, written)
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
  // Twelve RGB pixels are 36 bytes per row, the width FillRandomBytes is given.
  GuardedPixels whole = SentinelPlane(12, 10, 3);
  resampletest::FillRandomBytes(whole.Data(), whole.Step(), 36, 10, 7);
  GuardedPixels part = SentinelPlane(10, 9, 3);
  // Copies 9 rows of 30 bytes, 10 pixels from column 2, starting at source row 1: the rectangle as
  // clipped to the image.
  for (int y = 0; y < 9; ++y) std::memcpy(part.Pixel(0, y), whole.Pixel(2, y + 1), 30);
  for (int code : {1, 2, 4, 8, 16}) {
    // Code 8 refuses enlarging, so it reduces by 0.6 while the others enlarge by 1.7.
    const double factor = code == 8 ? 0.6 : 1.7;
    // By 1.7 the 10 x 9 source writes 17 x 15; comparing all 16 rows also checks that the
    // unwritten row stays at the sentinel in both.
    GuardedPixels fromRect = SentinelPlane(17, 16, 3);
    GuardedPixels fromCopy = SentinelPlane(17, 16, 3);
    // Width 40 runs far past the 12-pixel image, and the result must still equal the 10-column
    // copy.
    ASSERT_EQ(imagingkit::ResizeRgb8(whole.Data(), Size{12, 10}, whole.Step(), Rect{2, 1, 40, 9},
                                     fromRect.Data(), fromRect.Step(), Size{17, 16}, factor, factor,
                                     code),
              imagingkit::StatusOk);
    ASSERT_EQ(imagingkit::ResizeRgb8(part.Data(), Size{10, 9}, part.Step(), Rect{0, 0, 10, 9},
                                     fromCopy.Data(), fromCopy.Step(), Size{17, 16}, factor, factor,
                                     code),
              imagingkit::StatusOk);
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(std::memcmp(fromRect.Pixel(0, y), fromCopy.Pixel(0, y), 17 * 3), 0)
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
  GuardedPixels src = SentinelPlane(c.width, c.height, 1);
  resampletest::FillRandomBytes(src.Data(), src.Step(), c.width, c.height, 11);
  const double factor = 2.3;
  // Both destinations are sized to trunc(side * 2.3), so they can be compared byte for byte.
  const Size out{static_cast<int>(c.width * factor), static_cast<int>(c.height * factor)};
  GuardedPixels a = SentinelPlane(out.width, out.height, 1);
  GuardedPixels b = SentinelPlane(out.width, out.height, 1);
  ASSERT_EQ(ResizeGray(src, a, factor, c.code), imagingkit::StatusOk);
  ASSERT_EQ(ResizeGray(src, b, factor, c.sameAs), imagingkit::StatusOk);
  bool same = true;
  for (int y = 0; y < out.height; ++y) same = same && std::memcmp(a.Pixel(0, y), b.Pixel(0, y), out.width) == 0;
  EXPECT_EQ(same, c.equal);
  EXPECT_TRUE(a.GuardsIntact());
}

// 3 x 100 with 16 drops to 4 and then to 2 because the shorter side is 3; the false cases sit at
// 8, 4 and 2, just at each limit.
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
  // Column values run 1, 11, 21, 31, 41, 51 down the rows.
  GuardedPixels src = GraySource(1, 6, {});
  GuardedPixels dst = SentinelPlane(1, 3, 1);
  ASSERT_EQ(ResizeGray(src, dst, 0.5, imagingkit::InterpolationSuper), imagingkit::StatusOk);
  EXPECT_EQ(*dst.Pixel(0, 0), 6);   // (1 + 11) / 2
  EXPECT_EQ(*dst.Pixel(0, 2), 46);  // (41 + 51) / 2
}

// Float pixels come through nearest neighbour and through positions that
// fall on source pixels bit for bit, NaN and infinities included.
TEST(KitResize, FloatValuesOnSourcePositionsAreExact) {
  // RGB floats take 12 bytes per pixel, and 30 floats fill a row of 10 pixels.
  GuardedPixels src = SentinelPlane(10, 10, 12);
  resampletest::FillRandomFloats(src.Data(), src.Step(), 30, 10, 5);
  resampletest::StoreFloat(src.Pixel(0, 0), std::numeric_limits<float>::infinity());
  // Offset 4 is the second channel of the last pixel, which receives a subnormal value.
  resampletest::StoreFloat(src.Pixel(9, 9) + 4, 1e-40f);
  // At factor 1 every code's position lands on a source pixel, so the output must match the source
  // bit for bit.
  for (int code : {1, 2, 4, 8, 16}) {
    GuardedPixels dst = SentinelPlane(10, 10, 12);
    ASSERT_EQ(imagingkit::ResizeRgb32f(src.Data(), Size{10, 10}, src.Step(), Rect{0, 0, 10, 10},
                                       dst.Data(), dst.Step(), Size{10, 10}, 1.0, 1.0, code),
              imagingkit::StatusOk);
    for (int y = 0; y < 10; ++y) {
      EXPECT_EQ(std::memcmp(dst.Pixel(0, y), src.Pixel(0, y), 120), 0) << "code " << code << " row " << y;
    }
  }
}

// Filters with negative lobes overshoot: 8-bit results are held to 0..255,
// floats near the range's end become infinity rather than undefined values.
TEST(KitResize, OvershootIsHeldToTheRange) {
  // Columns 0..3 are 0 and 4..7 are 255, a hard step between source columns 3 and 4.
  GuardedPixels bytes = GraySource(8, 8, {0, 0, 0, 0, 255, 255, 255, 255});
  GuardedPixels out = SentinelPlane(19, 19, 1);
  ASSERT_EQ(ResizeGray(bytes, out, 2.4, imagingkit::InterpolationLanczos), imagingkit::StatusOk);
  // Column i samples source position i * 7 / 18.2; the step lies at 3.5. A
  // value that wrapped instead of being held lands on the wrong side of 128.
  for (int i = 0; i < 19; ++i) {
    const double position = i * 7 / 18.2;
    if (position < 3.5) {
      EXPECT_LT(*out.Pixel(i, 5), 128) << "column " << i;
    } else {
      EXPECT_GT(*out.Pixel(i, 5), 128) << "column " << i;
    }
  }

  // The left half holds -max and the right half +max, so any overshoot goes beyond the float
  // range.
  GuardedPixels floats = SentinelPlane(8, 8, 4);
  const float big = std::numeric_limits<float>::max();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) resampletest::StoreFloat(floats.Pixel(x, y), x < 4 ? -big : big);
  }
  GuardedPixels scaled = SentinelPlane(19, 19, 4);
  ASSERT_EQ(imagingkit::ResizeGray32f(floats.Data(), Size{8, 8}, floats.Step(), Rect{0, 0, 8, 8},
                                      scaled.Data(), scaled.Step(), Size{19, 19}, 2.4, 2.4,
                                      imagingkit::InterpolationLanczos),
            imagingkit::StatusOk);
  // Some column must overflow to infinity, and none may become NaN.
  bool sawInfinity = false;
  for (int i = 0; i < 19; ++i) {
    const float value = resampletest::LoadFloat(scaled.Pixel(i, 3));
    EXPECT_FALSE(std::isnan(value)) << "column " << i;
    sawInfinity = sawInfinity || std::isinf(value);
  }
  EXPECT_TRUE(sawInfinity);
  EXPECT_TRUE(scaled.GuardsIntact());
}

}  // namespace
