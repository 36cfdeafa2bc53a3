/*
 * Holds a frame as rows of four-byte pixels, alpha first and colour premultiplied. Each row is
 * followed by padding filled with kGuardByte, and the whole buffer by a tail of kGuardBytes guard
 * bytes. fillWorld turns a straight RGBA image into this layout, and imageFromWorld and
 * straightRow turn it back. guardsIntact tells afterwards whether anything wrote past the pixels
 * of a row or past the last row.
 */
#include "HostApp/PixelWorld.h"

#include <algorithm>
#include <cstring>

#include "HostApp/HostError.h"

namespace drelix::host {

PixelWorld::PixelWorld(int width, int height, int paddingPixels, Pixels pixels)
    : width_(width), height_(height), rowBytes_(0) {
  // Padding beyond 64 pixels is refused, and the image size checks run before rowBytes_ and size_
  // are computed from width and height.
  if (paddingPixels < 0 || paddingPixels > 64) throw HostError("row padding must be 0..64 pixels");
  checkedImageBytes(width, height, 4);
  rowBytes_ = (width + paddingPixels) * 4;  // at most (16384 + 64) * 4: fits an int
  size_ = static_cast<std::size_t>(rowBytes_) * height + kGuardBytes;
  // Left uninitialised here: each byte is written once below, or by the
  // caller that asked for pixels it will overwrite.
  bytes_.reset(new std::uint8_t[size_]);
  const std::size_t pixelBytes = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // Only kZero clears the pixels; the guard bytes of every row are written whatever was asked.
    if (pixels == Pixels::kZero) std::memset(row(y), 0, pixelBytes);
    std::memset(row(y) + pixelBytes, kGuardByte, static_cast<std::size_t>(rowBytes_) - pixelBytes);
  }
  std::memset(bytes_.get() + static_cast<std::size_t>(rowBytes_) * height, kGuardByte, kGuardBytes);
}

bool PixelWorld::guardsIntact() const {
  const std::size_t pixelBytes = static_cast<std::size_t>(width_) * 4;
  auto isGuard = [](std::uint8_t b) { return b == kGuardByte; };
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* pad = row(y) + pixelBytes;
    // Any padding byte that no longer holds kGuardByte shows a write past that row's pixels.
    if (!std::all_of(pad, row(y) + rowBytes_, isGuard)) return false;
  }
  const std::uint8_t* tail = bytes_.get() + static_cast<std::size_t>(rowBytes_) * height_;
  return std::all_of(tail, static_cast<const std::uint8_t*>(bytes_.get() + size_), isGuard);
}

void premultiplyRowInPlace(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x, row += 4) {
    const unsigned r = row[0];
    const unsigned g = row[1];
    const unsigned b = row[2];
    const unsigned a = row[3];
    // Reorders RGBA into alpha first, then each colour scaled by alpha with rounding: r 200 and a
    // 128 give (200*128+127)/255 = 100.
    row[0] = static_cast<std::uint8_t>(a);
    row[1] = static_cast<std::uint8_t>((r * a + 127) / 255);
    row[2] = static_cast<std::uint8_t>((g * a + 127) / 255);
    row[3] = static_cast<std::uint8_t>((b * a + 127) / 255);
  }
}

void fillWorld(PixelWorld& world, const RgbaImage& image) {
  if (image.width != world.width() || image.height != world.height()) {
    throw HostError("image and pixel world differ in size");
  }
  for (int y = 0; y < world.height(); ++y) {
    std::memcpy(world.row(y), image.pixel(0, y), static_cast<std::size_t>(world.width()) * 4);
    premultiplyRowInPlace(world.row(y), world.width());
  }
}

void straightRow(const PixelWorld& world, int y, std::uint8_t* out, bool withAlpha) {
  const std::uint8_t* src = world.row(y);
  const int step = withAlpha ? 4 : 3;
  for (int x = 0; x < world.width(); ++x, src += 4, out += step) {
    const unsigned a = src[0];
    if (a == 255) {
      out[0] = src[1];
      out[1] = src[2];
      out[2] = src[3];
    } else {
      for (int c = 0; c < 3; ++c) {
        const unsigned v = src[1 + c];
        // Undoes the premultiplication with rounding, clamped to 255 where a colour exceeds its
        // alpha, and a zero alpha gives black. v 100 and a 128 give (25500+64)/128 = 199, so a
        // straight 200 can come back as 199.
        out[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
      }
    }
    if (withAlpha) out[3] = static_cast<std::uint8_t>(a);
  }
}

RgbaImage imageFromWorld(const PixelWorld& world) {
  RgbaImage image(world.width(), world.height());
  for (int y = 0; y < world.height(); ++y) straightRow(world, y, image.pixel(0, y), true);
  return image;
}

bool worldIsOpaque(const PixelWorld& world) {
  for (int y = 0; y < world.height(); ++y) {
    const std::uint8_t* p = world.row(y);
    for (int x = 0; x < world.width(); ++x) {
      // Byte 0 of each pixel is alpha in this layout.
      if (p[x * 4] != 255) return false;
    }
  }
  return true;
}

}  // namespace drelix::host
