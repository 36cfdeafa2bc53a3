/*
 * Pixel buffers that the effect reads and writes: rows of premultiplied 8-bit pixels stored alpha,
 * red, green, blue. Each row is followed by padding, and the buffer by a tail, all filled with a
 * guard byte so that guardsIntact can tell whether anything wrote past a row's pixels. fillWorld
 * and imageFromWorld convert to and from straight-alpha RGBA images.
 */
#include "HostApp/PixelWorld.h"

#include <algorithm>
#include <cstring>

#include "HostApp/HostError.h"

namespace drelix::host {

PixelWorld::PixelWorld(int width, int height, int paddingPixels)
    : width_(width), height_(height), rowBytes_(0) {
  if (paddingPixels < 0 || paddingPixels > 64) throw HostError("row padding must be 0..64 pixels");
  // Runs before any size arithmetic, so the row and buffer sizes below are computed only for sizes
  // it accepts.
  checkedImageBytes(width, height, 4);
  rowBytes_ = (width + paddingPixels) * 4;  // at most (16384 + 64) * 4: fits an int
  // The whole buffer is first set to the guard byte, then only the pixel part of each row is
  // cleared, leaving padding and tail as guards.
  bytes_.assign(static_cast<std::size_t>(rowBytes_) * height + kGuardBytes, kGuardByte);
  for (int y = 0; y < height; ++y) std::memset(row(y), 0, static_cast<std::size_t>(width) * 4);
}

bool PixelWorld::guardsIntact() const {
  const std::size_t pixelBytes = static_cast<std::size_t>(width_) * 4;
  auto isGuard = [](std::uint8_t b) { return b == kGuardByte; };
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* pad = row(y) + pixelBytes;
    if (!std::all_of(pad, row(y) + rowBytes_, isGuard)) return false;
  }
  const std::uint8_t* tail = bytes_.data() + static_cast<std::size_t>(rowBytes_) * height_;
  return std::all_of(tail, bytes_.data() + bytes_.size(), isGuard);
}

void fillWorld(PixelWorld& world, const RgbaImage& image) {
  if (image.width != world.width() || image.height != world.height()) {
    throw HostError("image and pixel world differ in size");
  }
  for (int y = 0; y < world.height(); ++y) {
    const std::uint8_t* src = image.pixel(0, y);
    std::uint8_t* dst = world.row(y);
    for (int x = 0; x < world.width(); ++x, src += 4, dst += 4) {
      const unsigned a = src[3];
      dst[0] = static_cast<std::uint8_t>(a);
      // Premultiplies with rounding and moves alpha to the first byte: red 200 at alpha 128 gives
      // (200 x 128 + 127) / 255 = 100.
      for (int c = 0; c < 3; ++c) dst[1 + c] = static_cast<std::uint8_t>((src[c] * a + 127) / 255);
    }
  }
}

RgbaImage imageFromWorld(const PixelWorld& world) {
  RgbaImage image(world.width(), world.height());
  for (int y = 0; y < world.height(); ++y) {
    const std::uint8_t* src = world.row(y);
    std::uint8_t* dst = image.pixel(0, y);
    for (int x = 0; x < world.width(); ++x, src += 4, dst += 4) {
      const unsigned a = src[0];
      for (int c = 0; c < 3; ++c) {
        const unsigned v = src[1 + c];
        // Divides out alpha with rounding: 100 at alpha 128 gives (100 x 255 + 64) / 128 = 199.
        // Colour under zero alpha becomes 0, and a value above its alpha, such as 200 at alpha
        // 100, is clamped to 255.
        dst[c] = a == 255 ? static_cast<std::uint8_t>(v)
                 : a == 0 ? 0
                          : static_cast<std::uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
      }
      dst[3] = static_cast<std::uint8_t>(a);
    }
  }
  return image;
}

// Looks only at the alpha byte, which is the first byte of each pixel; the padding is not read.
bool worldIsOpaque(const PixelWorld& world) {
  for (int y = 0; y < world.height(); ++y) {
    const std::uint8_t* p = world.row(y);
    for (int x = 0; x < world.width(); ++x) {
      if (p[x * 4] != 255) return false;
    }
  }
  return true;
}

}  // namespace drelix::host
