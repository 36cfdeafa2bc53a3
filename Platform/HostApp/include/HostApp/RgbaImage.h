#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drelix::host {

// Largest width or height the host accepts anywhere: checked before any
// pixel buffer is allocated.
constexpr int kMaxImageSide = 16384;

// Byte count of a width x height image of bytesPerPixel-byte pixels, or a
// HostError when either side is not in 1..kMaxImageSide. With both sides
// bounded the product cannot overflow size_t.
std::size_t checkedImageBytes(int width, int height, int bytesPerPixel);

// 8-bit RGBA with straight (unpremultiplied) alpha, rows top first, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  RgbaImage() = default;
  RgbaImage(int w, int h);  // zero-filled; refuses sizes outside 1..kMaxImageSide

  std::uint8_t* pixel(int x, int y) {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  const std::uint8_t* pixel(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  bool sameSize(const RgbaImage& other) const {
    return width == other.width && height == other.height;
  }
};

}  // namespace drelix::host
