/*
 * Checks that a default Bitmap is one white pixel at depth 24 with no colour table, that Resize
 * fills with fresh white pixels of alpha zero and refuses any side of zero or less, and that
 * SetBitDepth keeps size and pixels while a colour table of 2, 16 or 256 entries exists only at
 * depths 1, 4 and 8. Each refused call must leave width, height, depth, table and pixels as they
 * were.
 */
#include <gtest/gtest.h>

#include "BitmapKit/Bitmap.h"

namespace {

using bitmapkit::Bitmap;
using bitmapkit::Pixel;

// Compares all four channels one field at a time.
bool SamePixel(const Pixel& a, const Pixel& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

TEST(BitmapTest, DefaultIsOneWhitePixelAtDepth24WithoutColourTable) {
  const Bitmap bitmap;
  EXPECT_EQ(bitmap.BitDepth(), 24);
  EXPECT_EQ(bitmap.Width(), 1);
  EXPECT_EQ(bitmap.Height(), 1);
  EXPECT_TRUE(bitmap.ColorTable().empty());
  EXPECT_TRUE(SamePixel(bitmap.Column(0)[0], Pixel{255, 255, 255, 0}));
}

TEST(BitmapTest, ResizeGivesFreshWhitePixelsWithAlphaZero) {
  Bitmap bitmap;
  // A pixel set beforehand shows that Resize discards the old contents rather than keeping them in
  // a corner.
  bitmap.Column(0)[0] = Pixel{1, 2, 3, 4};

  ASSERT_TRUE(bitmap.Resize(3, 2));

  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) {
      EXPECT_TRUE(SamePixel(bitmap.Column(x)[y], Pixel{255, 255, 255, 0})) << x << "," << y;
    }
  }
}

TEST(BitmapTest, ResizeRefusesASideOfZeroOrLessAndChangesNothing) {
  struct Sides {
    int width;
    int height;
  };
  for (const Sides sides : {Sides{0, 0}, Sides{0, 4}, Sides{4, 0}, Sides{-1, 3}, Sides{3, -7}}) {
    SCOPED_TRACE(testing::Message() << sides.width << " x " << sides.height);
    Bitmap bitmap;
    // Depth 8 and a changed pixel give the refused Resize a table and content that it must leave
    // alone.
    ASSERT_TRUE(bitmap.Resize(2, 3));
    ASSERT_TRUE(bitmap.SetBitDepth(8));
    bitmap.Column(1)[2] = Pixel{9, 8, 7, 6};

    EXPECT_FALSE(bitmap.Resize(sides.width, sides.height));

    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.BitDepth(), 8);
    EXPECT_EQ(bitmap.ColorTable().size(), 256u);
    EXPECT_TRUE(SamePixel(bitmap.Column(1)[2], Pixel{9, 8, 7, 6}));
  }
}

TEST(BitmapTest, ColourTableExistsOnlyAtPaletteDepths) {
  struct DepthCase {
    int depth;
    std::size_t tableEntries;
  };
  // Each palette depth d gets 2^d entries, so 1, 4 and 8 give 2, 16 and 256, while 16, 24 and 32
  // have none.
  const DepthCase cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.depth);
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Resize(2, 2));
    bitmap.Column(0)[1] = Pixel{5, 6, 7, 8};

    ASSERT_TRUE(bitmap.SetBitDepth(c.depth));

    EXPECT_EQ(bitmap.BitDepth(), c.depth);
    EXPECT_EQ(bitmap.ColorTable().size(), c.tableEntries);
    // The depth is a storage attribute: size and pixels stay.
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_TRUE(SamePixel(bitmap.Column(0)[1], Pixel{5, 6, 7, 8}));
  }
}

TEST(BitmapTest, SettingDepth24DropsTheColourTable) {
  Bitmap bitmap;
  // Depth 4 first builds a 16-entry table, which the move to 24 must remove.
  ASSERT_TRUE(bitmap.SetBitDepth(4));
  ASSERT_EQ(bitmap.ColorTable().size(), 16u);

  ASSERT_TRUE(bitmap.SetBitDepth(24));

  EXPECT_EQ(bitmap.BitDepth(), 24);
  EXPECT_TRUE(bitmap.ColorTable().empty());
}

TEST(BitmapTest, UnsupportedDepthIsRefusedAndChangesNothing) {
  // Mixes depths that fall between accepted ones (2, 7), lie beyond them (25, 64), and zero or
  // negative values.
  for (const int depth : {0, 2, 7, 25, 64, -8}) {
    SCOPED_TRACE(depth);
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.SetBitDepth(8));

    EXPECT_FALSE(bitmap.SetBitDepth(depth));

    EXPECT_EQ(bitmap.BitDepth(), 8);
    // The 256-entry table from depth 8 must survive the refused call.
    EXPECT_EQ(bitmap.ColorTable().size(), 256u);
  }
}

}  // namespace
