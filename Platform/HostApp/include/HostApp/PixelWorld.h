#pragma once

#include <cstddef>
#include <cstdint>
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

  PixelWorld(int width, int height, int paddingPixels);

  int width() const { return width_; }
  int height() const { return height_; }
  int rowBytes() const { return rowBytes_; }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * rowBytes_; }
  const std::uint8_t* row(int y) const {
    return bytes_.data() + static_cast<std::size_t>(y) * rowBytes_;
  }

  // True when no byte outside the width x height pixels has changed.
  bool guardsIntact() const;

 private:
  int width_;
  int height_;
  int rowBytes_;
  std::vector<std::uint8_t> bytes_;
};

// Straight-alpha RGBA into the world's premultiplied ARGB pixels: an input
// with transparency then looks as it does in the host, black where clear.
void fillWorld(PixelWorld& world, const RgbaImage& image);

// The world's pixels back to straight-alpha RGBA.
RgbaImage imageFromWorld(const PixelWorld& world);

// True when every pixel of the world has alpha 255.
bool worldIsOpaque(const PixelWorld& world);

}  // namespace drelix::host
