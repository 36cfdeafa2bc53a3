// The bitmap object: pixel columns of 4-byte pixels plus a bit depth and, at
// the palette depths 1, 4 and 8, a colour table.
#pragma once

#include <cstdint>
#include <vector>

namespace bitmapkit {

// Byte order in memory: blue, green, red, alpha.
struct Pixel {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
  std::uint8_t alpha;
};

class Bitmap {
 public:
  // Bit depth 24, one white pixel.
  Bitmap();

  int BitDepth() const { return bitDepth_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Makes width columns of height pixels, every pixel blue, green and red 255
  // with alpha 0. A side of 0 or less is refused: false, nothing changed.
  bool Resize(int width, int height);

  // Accepts 1, 4, 8, 16, 24 and 32; anything else is refused (false,
  // nothing changed). Depths 1, 4 and 8 get a fresh grey-ramp colour table
  // of 2^depth entries; other depths have none.
  bool SetBitDepth(int bitDepth);

  // Empty unless the depth is 1, 4 or 8.
  const std::vector<Pixel>& ColorTable() const { return colorTable_; }

  // Column x holds Height() pixels; pixel (x, y) is element y of column x.
  // The caller keeps x within 0..Width()-1.
  Pixel* Column(int x) { return columns_[static_cast<std::size_t>(x)].data(); }
  const Pixel* Column(int x) const { return columns_[static_cast<std::size_t>(x)].data(); }

 private:
  int bitDepth_ = 24;
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> colorTable_;
  std::vector<std::vector<Pixel>> columns_;
};

}  // namespace bitmapkit
