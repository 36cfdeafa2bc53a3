/*
 * Checks the interleaved copies and the planar-to-RGB copy. Each CopyKind row names a function and
 * its source and destination pixel sizes. The parameterised test fills the destination with random
 * bytes first, so it can show that bytes 0..2 of every pixel come from the source while a 4-byte
 * destination keeps its byte 3. The planar tests feed three one-byte planes that share one step
 * and check that each plane lands in its own channel. They also show that a null plane, or a null
 * plane array, is refused before anything is written.
 */
#include <gtest/gtest.h>

#include <random>

#include "AwkwardSizes.h"
#include "GuardedPixels.h"
#include "ImagingKit/PixelCopy.h"

namespace {

using imagingkit::Size;
using imagingkit::Status;

using CopyFn = Status (*)(const std::uint8_t*, int, std::uint8_t*, int, Size);

// A copy moves bytes 0..2 of every pixel; a 4-byte destination keeps its
// byte 3.
struct CopyKind {
  const char* name;
  CopyFn copy;
  int srcPixelBytes;
  int dstPixelBytes;
};

const CopyKind kKinds[] = {
    {"CopyRgb8", imagingkit::CopyRgb8, 3, 3},
    {"CopyRgbaToRgb8", imagingkit::CopyRgbaToRgb8, 4, 3},
    {"CopyRgbKeepAlpha", imagingkit::CopyRgbKeepAlpha, 4, 4},
    {"CopyRgb8ToRgba", imagingkit::CopyRgb8ToRgba, 3, 4},
};

void PrintTo(const CopyKind& kind, std::ostream* os) { *os << kind.name; }

class PixelCopy : public testing::TestWithParam<CopyKind> {};

TEST_P(PixelCopy, MovesColourBytesAndLeavesDestinationAlpha) {
  const CopyKind& kind = GetParam();
  std::mt19937 random(13);
  for (const Size size : AwkwardSizes()) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    GuardedPixels src(size.width, size.height, kind.srcPixelBytes);
    src.FillRandom(random);
    // Random destination contents make an alpha that was cleared, set or copied from the source
    // differ from original.
    GuardedPixels original(size.width, size.height, kind.dstPixelBytes);
    original.FillRandom(random);
    // dst starts as a copy, so original keeps the byte 3 values to compare against.
    GuardedPixels dst = original;

    ASSERT_EQ(kind.copy(src.Data(), src.Step(), dst.Data(), dst.Step(), size), imagingkit::StatusOk);

    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.At(x, y, c), src.At(x, y, c)) << x << "," << y;
        // This holds for CopyRgb8ToRgba too: its fourth byte is left as it was rather than filled.
        if (kind.dstPixelBytes == 4) {
          ASSERT_EQ(dst.At(x, y, 3), original.At(x, y, 3)) << x << "," << y;
        }
      }
    }
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

INSTANTIATE_TEST_SUITE_P(AllCopies, PixelCopy, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopyPlanarToRgb8Test, EachPlaneFeedsOneChannel) {
  std::mt19937 random(17);
  for (const Size size : AwkwardSizes()) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    GuardedPixels red(size.width, size.height, 1);
    GuardedPixels green(size.width, size.height, 1);
    GuardedPixels blue(size.width, size.height, 1);
    red.FillRandom(random);
    green.FillRandom(random);
    blue.FillRandom(random);
    const std::uint8_t* const planes[3] = {red.Data(), green.Data(), blue.Data()};
    GuardedPixels dst(size.width, size.height, 3);

    // One step serves all three planes; here it is red's.
    ASSERT_EQ(imagingkit::CopyPlanarToRgb8(planes, red.Step(), dst.Data(), dst.Step(), size),
              imagingkit::StatusOk);

    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        ASSERT_EQ(dst.At(x, y, 0), red.At(x, y, 0));
        ASSERT_EQ(dst.At(x, y, 1), green.At(x, y, 0));
        ASSERT_EQ(dst.At(x, y, 2), blue.At(x, y, 0));
      }
    }
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

TEST(CopyPlanarToRgb8Test, OneGrayPlaneThriceGivesGrayPixels) {
  GuardedPixels gray(3, 2, 1);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) gray.At(x, y, 0) = static_cast<std::uint8_t>(40 * y + x);
  }
  const std::uint8_t* const planes[3] = {gray.Data(), gray.Data(), gray.Data()};
  GuardedPixels dst(3, 2, 3);

  ASSERT_EQ(imagingkit::CopyPlanarToRgb8(planes, gray.Step(), dst.Data(), dst.Step(), {3, 2}),
            imagingkit::StatusOk);

  // Pixel (2,1) of the plane holds 40 * 1 + 2 = 42, and that byte lands in all three channels.
  EXPECT_EQ(dst.At(2, 1, 0), 42);
  EXPECT_EQ(dst.At(2, 1, 1), 42);
  EXPECT_EQ(dst.At(2, 1, 2), 42);
  EXPECT_EQ(dst.At(0, 0, 1), 0);
  EXPECT_TRUE(dst.GuardsIntact());
}

TEST(CopyPlanarToRgb8Test, MissingPlaneIsRefusedAndWritesNothing) {
  GuardedPixels gray(3, 2, 1);
  GuardedPixels dst(3, 2, 3);
  const auto before = dst.AllBytes();
  // Only the middle plane is null and the outer ones are valid, so the refusal comes from checking
  // each entry.
  const std::uint8_t* const planes[3] = {gray.Data(), nullptr, gray.Data()};

  EXPECT_EQ(imagingkit::CopyPlanarToRgb8(planes, gray.Step(), dst.Data(), dst.Step(), {3, 2}),
            imagingkit::StatusNullPointerError);
  // A null plane array is refused with the same status.
  EXPECT_EQ(imagingkit::CopyPlanarToRgb8(nullptr, gray.Step(), dst.Data(), dst.Step(), {3, 2}),
            imagingkit::StatusNullPointerError);
  EXPECT_EQ(dst.AllBytes(), before);
}

}  // namespace
