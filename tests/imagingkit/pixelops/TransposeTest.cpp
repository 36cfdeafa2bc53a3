/*
 * Checks the transposes for 1-, 3- and 4-byte pixels: source pixel (x, y) lands at destination (y,
 * x), so a width x height source fills a height x width destination. Two hand-built images pin
 * exact results. A parameterised suite compares every pixel of random images over the sizes
 * AwkwardSizes yields and checks the guards of both images after each call.
 */
#include <gtest/gtest.h>

#include <random>

#include "AwkwardSizes.h"
#include "GuardedPixels.h"
#include "ImagingKit/Transpose.h"

namespace {

using imagingkit::Size;
using imagingkit::Status;

using TransposeFn = Status (*)(const std::uint8_t*, int, std::uint8_t*, int, Size);

struct TransposeKind {
  const char* name;
  TransposeFn transpose;
  int pixelBytes;
};

// The pixel sizes the parameterised suite covers, each named for its instance.
const TransposeKind kKinds[] = {
    {"Gray8", imagingkit::TransposeGray8, 1},
    {"Rgb8", imagingkit::TransposeRgb8, 3},
    {"Rgba8", imagingkit::TransposeRgba8, 4},
};

TEST(TransposeTest, SmallGrayImageBecomesItsColumns) {
  GuardedPixels src(3, 2, 1);
  const std::uint8_t values[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) src.At(x, y, 0) = values[y][x];
  }
  GuardedPixels dst(2, 3, 1);

  ASSERT_EQ(imagingkit::TransposeGray8(src.Data(), src.Step(), dst.Data(), dst.Step(), {3, 2}),
            imagingkit::StatusOk);

  // The 3 x 2 source rows 1,2,3 and 4,5,6 become three destination rows of two: 1,4 then 2,5 then
  // 3,6.
  const std::uint8_t expected[3][2] = {{1, 4}, {2, 5}, {3, 6}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.At(x, y, 0), expected[y][x]) << x << "," << y;
  }
  EXPECT_TRUE(dst.GuardsIntact());
}

TEST(TransposeTest, RgbPixelsMoveWholeWithChannelsInOrder) {
  GuardedPixels src(2, 1, 3);
  const std::uint8_t pixels[6] = {10, 20, 30, 40, 50, 60};
  std::copy(pixels, pixels + 6, src.Row(0));
  GuardedPixels dst(1, 2, 3);

  ASSERT_EQ(imagingkit::TransposeRgb8(src.Data(), src.Step(), dst.Data(), dst.Step(), {2, 1}),
            imagingkit::StatusOk);

  // Source pixel 1 (40,50,60) becomes destination row 1, with its bytes in their original order.
  EXPECT_EQ(dst.At(0, 0, 0), 10);
  EXPECT_EQ(dst.At(0, 0, 2), 30);
  EXPECT_EQ(dst.At(0, 1, 0), 40);
  EXPECT_EQ(dst.At(0, 1, 2), 60);
  EXPECT_TRUE(dst.GuardsIntact());
}

void PrintTo(const TransposeKind& kind, std::ostream* os) { *os << kind.name; }

class TransposeMatchesDefinition : public testing::TestWithParam<TransposeKind> {};

// Destination row i, pixel j is source row j, pixel i, over sizes that leave
// partial tiles on both axes.
TEST_P(TransposeMatchesDefinition, OnRandomPixelsOfAwkwardSizes) {
  const TransposeKind& kind = GetParam();
  std::mt19937 random(7);
  for (const Size size : AwkwardSizes()) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    GuardedPixels src(size.width, size.height, kind.pixelBytes);
    src.FillRandom(random);
    // The destination dimensions are swapped, so its rows are size.height pixels long.
    GuardedPixels dst(size.height, size.width, kind.pixelBytes);

    ASSERT_EQ(kind.transpose(src.Data(), src.Step(), dst.Data(), dst.Step(), size),
              imagingkit::StatusOk);

    for (int i = 0; i < size.width; ++i) {
      for (int j = 0; j < size.height; ++j) {
        for (int c = 0; c < kind.pixelBytes; ++c) {
          // dst.At(j, i) is checked against src.At(i, j): i walks the source columns and j the
          // source rows.
          ASSERT_EQ(dst.At(j, i, c), src.At(i, j, c)) << "row " << i << " pixel " << j;
        }
      }
    }
    EXPECT_TRUE(dst.GuardsIntact());
    EXPECT_TRUE(src.GuardsIntact());
  }
}

INSTANTIATE_TEST_SUITE_P(AllPixelSizes, TransposeMatchesDefinition, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
