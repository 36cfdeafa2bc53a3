#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "HostApp/RgbaImage.h"

namespace drelix::host {

// A pixel buffer as the host hands it to effects: 4-byte pixels in the order
// alpha, red, green, blue with premultiplied colour, rows top first, each row
// followed by a few padding pixels so that the stride differs from width x 4.
// Padding and a guard area after the last row hold a known byte, so a write
// past the pixels of a row can be detected afterwards.
class PixelWorld {
 public:
  static constexpr std::uint8_t kGuardByte = 0xA5;
  static constexpr int kGuardBytes = 64;

  // Pixels start as zero, or undefined for a caller that writes every one.
  enum class Pixels { kZero, kToBeWritten };
  PixelWorld(int width, int height, int paddingPixels, Pixels pixels = Pixels::kZero);

  int width() const { return width_; }
  int height() const { return height_; }
  int rowBytes() const { return rowBytes_; }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::uint8_t* row(int y) { return bytes_.get() + static_cast<std::size_t>(y) * rowBytes_; }
  const std::uint8_t* row(int y) const {
    return bytes_.get() + static_cast<std::size_t>(y) * rowBytes_;
  }

  // True when no byte outside the width x height pixels has changed.
  bool guardsIntact() const;

 private:
  int width_;
  int height_;
  int rowBytes_;
  std::size_t size_ = 0;
  std::unique_ptr<std::uint8_t[]> bytes_;
};

// Straight-alpha RGBA into the world's premultiplied ARGB pixels: an input
// with transparency then looks as it does in the host, black where clear.
void fillWorld(PixelWorld& world, const RgbaImage& image);

// The same for one row of `width` pixels, converted where it lies.
void premultiplyRowInPlace(std::uint8_t* row, int width);

// The world's pixels back to straight-alpha RGBA.
RgbaImage imageFromWorld(const PixelWorld& world);

// Row y of the world as straight-alpha RGBA, or RGB when !withAlpha.
void straightRow(const PixelWorld& world, int y, std::uint8_t* out, bool withAlpha);

// True when every pixel of the world has alpha 255.
bool worldIsOpaque(const PixelWorld& world);

}  // namespace drelix::host
