// Helpers for the bitmap exchange tests: random bitmaps and images, pixel
// access by memory row, and the channel correspondences written out plainly.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "BitmapKit/Bitmap.h"
#include "IppiImage.h"

struct LayoutCase {
  std::int32_t layout;
  const char* name;
};

inline void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

inline const LayoutCase kEightBitLayouts[] = {{Gray8, "Gray8"}, {Rgb8, "Rgb8"}, {Rgba8, "Rgba8"}};
// Layouts whose pixels the exchange does not convert, a code outside 0..5 included.
inline const LayoutCase kOtherLayouts[] = {
    {Gray32f, "Gray32f"}, {Rgb32f, "Rgb32f"}, {Rgba32f, "Rgba32f"}, {9, "Code9"}};

struct Sides {
  int width;
  int height;
};

// Single columns and rows, both orientations of an odd size, and sides past
// the transpose tile.
inline const Sides kSizes[] = {{1, 1}, {1, 6}, {6, 1}, {3, 2}, {2, 3}, {33, 34}, {70, 5}};

// Found by argument-dependent lookup from the test macros.
namespace bitmapkit {
inline bool operator==(const Pixel& a, const Pixel& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(b " << int(p.blue) << ", g " << int(p.green) << ", r " << int(p.red) << ", a "
            << int(p.alpha) << ")";
}
}  // namespace bitmapkit

inline bitmapkit::Bitmap RandomBitmap(int width, int height, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  bitmapkit::Bitmap bitmap;
  bitmap.Resize(width, height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      bitmap.Column(x)[y] = bitmapkit::Pixel{static_cast<std::uint8_t>(byte(random)),
                                             static_cast<std::uint8_t>(byte(random)),
                                             static_cast<std::uint8_t>(byte(random)),
                                             static_cast<std::uint8_t>(byte(random))};
    }
  }
  return bitmap;
}

// Random pixel bytes; row tails stay zero.
inline void FillPixelsRandomly(TIppiImage& image, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int rowBytes = image.width * BytesPerPixel(image.layout);
  for (int r = 0; r < image.height; ++r) {
    for (int i = 0; i < rowBytes; ++i) image.Row(r)[i] = static_cast<std::uint8_t>(byte(random));
  }
}

inline const std::uint8_t* PixelAt(const TIppiImage& image, int x, int memoryRow) {
  return image.Row(memoryRow) + x * BytesPerPixel(image.layout);
}

inline bool RowTailsAreZero(const TIppiImage& image) {
  const int rowBytes = image.width * BytesPerPixel(image.layout);
  for (int r = 0; r < image.height; ++r) {
    for (int i = rowBytes; i < image.step; ++i) {
      if (image.Row(r)[i] != 0) return false;
    }
  }
  return true;
}

inline std::vector<std::uint8_t> BufferBytes(const TIppiImage& image) {
  return std::vector<std::uint8_t>(image.data, image.data + image.BufferSize());
}

inline std::uint8_t GrayOf(unsigned red, unsigned green, unsigned blue) {
  return static_cast<std::uint8_t>((1225 * red + 2404 * green + 467 * blue + 256) / 4096);
}

// The image bytes that a bitmap pixel loads as.
inline std::vector<std::uint8_t> LoadedBytes(std::int32_t layout, const bitmapkit::Pixel& p) {
  switch (layout) {
    case Gray8: return {GrayOf(p.red, p.green, p.blue)};
    case Rgb8: return {p.red, p.green, p.blue};
    case Rgba8: return {p.red, p.green, p.blue, 255};
    default: return {};
  }
}

// The bitmap pixel that an image pixel saves as.
inline bitmapkit::Pixel SavedPixel(std::int32_t layout, const std::uint8_t* pixel) {
  if (layout == Gray8) return {pixel[0], pixel[0], pixel[0], 0};
  return {pixel[2], pixel[1], pixel[0], 0};
}

// A bitmap that a save must replace or keep: palette depth, odd size, one
// marked pixel.
inline bitmapkit::Bitmap PaletteBitmapWithMarker() {
  bitmapkit::Bitmap bitmap;
  bitmap.Resize(2, 3);
  bitmap.SetBitDepth(8);
  bitmap.Column(1)[2] = bitmapkit::Pixel{9, 8, 7, 6};
  return bitmap;
}
