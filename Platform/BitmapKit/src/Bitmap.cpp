/*
 * Resize and SetBitDepth change the bitmap only after checking their argument, so a refused call
 * leaves it as it was; the constructor gets its single white pixel through Resize.
 */
#include "BitmapKit/Bitmap.h"

namespace bitmapkit {

namespace {
constexpr Pixel kFreshPixel{255, 255, 255, 0};

bool IsPaletteDepth(int bitDepth) { return bitDepth == 1 || bitDepth == 4 || bitDepth == 8; }
}  // namespace

Bitmap::Bitmap() { Resize(1, 1); }

bool Bitmap::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<std::vector<Pixel>> columns(static_cast<std::size_t>(width),
                                          std::vector<Pixel>(static_cast<std::size_t>(height), kFreshPixel));
  // The new grid is built before the swap, so an allocation failure throws before any member
  // changes.
  columns_.swap(columns);
  width_ = width;
  height_ = height;
  return true;
}

bool Bitmap::SetBitDepth(int bitDepth) {
  if (!IsPaletteDepth(bitDepth) && bitDepth != 16 && bitDepth != 24 && bitDepth != 32) return false;
  colorTable_.clear();
  if (IsPaletteDepth(bitDepth)) {
    const int entries = 1 << bitDepth;
    colorTable_.resize(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
      // For depth 4 there are 16 entries, so entry 1 gets level 1*255/15 = 17 and entry 15 gets
      // 255.
      const auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
      colorTable_[static_cast<std::size_t>(i)] = Pixel{level, level, level, 0};
    }
  }
  bitDepth_ = bitDepth;
  return true;
}

}  // namespace bitmapkit
