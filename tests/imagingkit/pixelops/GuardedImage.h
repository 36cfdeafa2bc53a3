// A test image whose pixels are fenced by guard bytes: before the first row,
// after the last, and in a tail after every row. An operation that writes one
// byte outside its pixels breaks a guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "ImagingKit/Types.h"

class GuardedImage {
 public:
  static constexpr std::uint8_t kGuard = 0xA5;
  static constexpr int kFenceBytes = 32;
  static constexpr int kRowTailBytes = 5;

  GuardedImage(int width, int height, int pixelBytes)
      : width_(width),
        height_(height),
        pixelBytes_(pixelBytes),
        step_(width * pixelBytes + kRowTailBytes),
        bytes_(static_cast<std::size_t>(2 * kFenceBytes + step_ * height), kGuard) {
    for (int y = 0; y < height_; ++y) {
      for (int i = 0; i < width_ * pixelBytes_; ++i) Row(y)[i] = 0;
    }
  }

  std::uint8_t* Data() { return bytes_.data() + kFenceBytes; }
  const std::uint8_t* Data() const { return bytes_.data() + kFenceBytes; }
  int Step() const { return step_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  imagingkit::Size Size() const { return {width_, height_}; }

  std::uint8_t* Row(int y) { return Data() + static_cast<std::ptrdiff_t>(y) * step_; }
  std::uint8_t& At(int x, int y, int channel) { return Row(y)[x * pixelBytes_ + channel]; }
  std::uint8_t At(int x, int y, int channel) const {
    return Data()[static_cast<std::ptrdiff_t>(y) * step_ + x * pixelBytes_ + channel];
  }

  void FillRandom(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < height_; ++y) {
      for (int i = 0; i < width_ * pixelBytes_; ++i) Row(y)[i] = static_cast<std::uint8_t>(byte(random));
    }
  }

  // Every byte outside the pixels still holds the guard value.
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      if (!IsPixelByte(i) && bytes_[i] != kGuard) return false;
    }
    return true;
  }

  const std::vector<std::uint8_t>& AllBytes() const { return bytes_; }

 private:
  bool IsPixelByte(std::size_t index) const {
    if (index < static_cast<std::size_t>(kFenceBytes)) return false;
    const std::size_t offset = index - kFenceBytes;
    if (offset >= static_cast<std::size_t>(step_) * height_) return false;
    return offset % step_ < static_cast<std::size_t>(width_ * pixelBytes_);
  }

  int width_;
  int height_;
  int pixelBytes_;
  int step_;
  std::vector<std::uint8_t> bytes_;
};

// Sizes that catch edge handling: single rows and columns, odd sides, and
// sides on either side of the transpose tile.
inline const std::vector<imagingkit::Size>& AwkwardSizes() {
  static const std::vector<imagingkit::Size> sizes = {
      {1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 3}, {3, 5}, {31, 33}, {32, 32}, {33, 64}, {65, 97}, {100, 3},
  };
  return sizes;
}
