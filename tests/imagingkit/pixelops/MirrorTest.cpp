/*
 * Checks the in-place mirrors for 1-, 3- and 4-byte pixels. The horizontal axis swaps row y with
 * row height-1-y. The vertical axis swaps pixel x with pixel width-1-x within each row, moving
 * whole pixels. Two hand-built images pin exact results. A parameterised suite compares each kind
 * on both axes against a copy of its random original, and a last test shows that unknown axis
 * values are refused with the image unchanged.
 */
#include <gtest/gtest.h>

#include <random>

#include "AwkwardSizes.h"
#include "GuardedPixels.h"
#include "ImagingKit/Mirror.h"

namespace {

using imagingkit::MirrorAxis;
using imagingkit::Size;
using imagingkit::Status;

using MirrorFn = Status (*)(std::uint8_t*, int, Size, MirrorAxis);

// One row of kKinds: a mirror function reached through MirrorFn and the pixel size it expects, so
// one test body serves all three kinds.
struct MirrorKind {
  const char* name;
  MirrorFn mirror;
  int pixelBytes;
};

const MirrorKind kKinds[] = {
    {"Gray8", imagingkit::MirrorGray8InPlace, 1},
    {"Rgb8", imagingkit::MirrorRgb8InPlace, 3},
    {"Rgba8", imagingkit::MirrorRgba8InPlace, 4},
};

TEST(MirrorTest, HorizontalAxisReversesRowsAndKeepsTheMiddleRow) {
  GuardedPixels image(2, 3, 1);
  for (int y = 0; y < 3; ++y) {
    image.At(0, y, 0) = static_cast<std::uint8_t>(10 * y);
    image.At(1, y, 0) = static_cast<std::uint8_t>(10 * y + 1);
  }

  ASSERT_EQ(imagingkit::MirrorGray8InPlace(image.Data(), image.Step(), {2, 3},
                                           imagingkit::MirrorAxisHorizontal),
            imagingkit::StatusOk);

  // With 3 rows, row 0 takes old row 2 (20,21), row 2 takes old row 0, and the middle row 1 maps
  // to itself.
  EXPECT_EQ(image.At(0, 0, 0), 20);
  EXPECT_EQ(image.At(1, 0, 0), 21);
  EXPECT_EQ(image.At(0, 1, 0), 10);
  EXPECT_EQ(image.At(0, 2, 0), 0);
  EXPECT_EQ(image.At(1, 2, 0), 1);
  EXPECT_TRUE(image.GuardsIntact());
}

TEST(MirrorTest, VerticalAxisReversesPixelsNotBytes) {
  GuardedPixels image(3, 1, 3);
  const std::uint8_t pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::copy(pixels, pixels + 9, image.Row(0));

  ASSERT_EQ(imagingkit::MirrorRgb8InPlace(image.Data(), image.Step(), {3, 1},
                                          imagingkit::MirrorAxisVertical),
            imagingkit::StatusOk);

  // Pixels 1,2,3 and 7,8,9 trade places but keep their byte order; reversing bytes would put 9,8,7
  // first.
  const std::uint8_t expected[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(image.Row(0)[i], expected[i]) << i;
  EXPECT_TRUE(image.GuardsIntact());
}

void PrintTo(const MirrorKind& kind, std::ostream* os) { *os << kind.name; }

class MirrorMatchesDefinition : public testing::TestWithParam<MirrorKind> {};

TEST_P(MirrorMatchesDefinition, OnBothAxesOverAwkwardSizes) {
  const MirrorKind& kind = GetParam();
  std::mt19937 random(11);
  for (const MirrorAxis axis : {imagingkit::MirrorAxisHorizontal, imagingkit::MirrorAxisVertical}) {
    for (const Size size : AwkwardSizes()) {
      SCOPED_TRACE(testing::Message() << "axis " << axis << ", " << size.width << " x " << size.height);
      GuardedPixels original(size.width, size.height, kind.pixelBytes);
      original.FillRandom(random);
      GuardedPixels image = original;

      ASSERT_EQ(kind.mirror(image.Data(), image.Step(), size, axis), imagingkit::StatusOk);

      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          // Only the chosen axis flips its coordinate; the other coordinate is taken as is.
          const int fromX = axis == imagingkit::MirrorAxisVertical ? size.width - 1 - x : x;
          const int fromY = axis == imagingkit::MirrorAxisHorizontal ? size.height - 1 - y : y;
          for (int c = 0; c < kind.pixelBytes; ++c) {
            ASSERT_EQ(image.At(x, y, c), original.At(fromX, fromY, c)) << x << "," << y;
          }
        }
      }
      EXPECT_TRUE(image.GuardsIntact());
    }
  }
}

// The lambda names each instance after kind.name, so the names in kKinds must stay valid test-name
// characters.
INSTANTIATE_TEST_SUITE_P(AllPixelSizes, MirrorMatchesDefinition, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MirrorTest, UnknownAxisIsRefusedAndWritesNothing) {
  GuardedPixels image(4, 2, 4);
  std::mt19937 random(3);
  image.FillRandom(random);
  // One snapshot serves all three calls, so a write by any of them fails the last check.
  const auto before = image.AllBytes();

  for (const int axis : {-1, 2, 7}) {
    EXPECT_EQ(imagingkit::MirrorRgba8InPlace(image.Data(), image.Step(), {4, 2},
                                             static_cast<MirrorAxis>(axis)),
              imagingkit::StatusBadArgumentError)
        << axis;
  }
  EXPECT_EQ(image.AllBytes(), before);
}

}  // namespace
