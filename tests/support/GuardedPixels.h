// Test pixels fenced by guard bytes: a fence before the first row and after
// the last, and a tail after every row. An operation that writes one byte
// outside its pixels breaks a guard. With no fence and no tail after the last
// row the buffer ends at the last pixel, so that the address sanitizer catches
// a read one byte past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ImagingKit/Types.h"

// Guard bytes around the pixels: before the first row and after the last,
// and after each row's pixels.
struct GuardFences {
  int aroundBytes = 32;
  int rowTailBytes = 5;
  bool tailAfterLastRow = true;
};

class GuardedPixels {
 public:
  static constexpr std::uint8_t kGuard = 0xA5;

  // Pixels start as pixelValue; every other byte as the guard.
  GuardedPixels(int width, int height, int pixelBytes, GuardFences fences = {}, std::uint8_t pixelValue = 0)
      : width_(width),
        height_(height),
        pixelBytes_(pixelBytes),
        fence_(fences.aroundBytes),
        step_(width * pixelBytes + fences.rowTailBytes),
        rowsBytes_(height > 0 ? static_cast<std::size_t>(step_) * (height - 1) + RowBytes() +
                                    (fences.tailAfterLastRow ? fences.rowTailBytes : 0)
                              : 0),
        bytes_(2 * static_cast<std::size_t>(fence_) + rowsBytes_, kGuard) {
    FillPixels(pixelValue);
  }

  std::uint8_t* Data() { return bytes_.data() + fence_; }
  const std::uint8_t* Data() const { return bytes_.data() + fence_; }
  int Step() const { return step_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  imagingkit::Size Size() const { return {width_, height_}; }

  std::uint8_t* Row(int y) { return Data() + static_cast<std::ptrdiff_t>(y) * step_; }
  const std::uint8_t* Row(int y) const { return Data() + static_cast<std::ptrdiff_t>(y) * step_; }
  std::uint8_t* Pixel(int x, int y) { return Row(y) + static_cast<std::ptrdiff_t>(x) * pixelBytes_; }
  const std::uint8_t* Pixel(int x, int y) const { return Row(y) + static_cast<std::ptrdiff_t>(x) * pixelBytes_; }
  std::uint8_t& At(int x, int y, int channel) { return Pixel(x, y)[channel]; }
  std::uint8_t At(int x, int y, int channel) const { return Pixel(x, y)[channel]; }

  void FillPixels(std::uint8_t value) {
    for (int y = 0; y < height_; ++y) std::memset(Row(y), value, RowBytes());
  }

  void FillRandom(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < height_; ++y) {
      for (std::size_t i = 0; i < RowBytes(); ++i) Row(y)[i] = static_cast<std::uint8_t>(byte(random));
    }
  }

  // Every byte outside the pixels still holds the guard value.
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      if (!IsPixelByte(i) && bytes_[i] != kGuard) return false;
    }
    return true;
  }

  // Every pixel byte still holds the guard value: nothing was written.
  bool PixelsUntouched() const {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      if (IsPixelByte(i) && bytes_[i] != kGuard) return false;
    }
    return true;
  }

  std::vector<std::uint8_t>& AllBytes() { return bytes_; }
  const std::vector<std::uint8_t>& AllBytes() const { return bytes_; }

 private:
  std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * pixelBytes_; }

  bool IsPixelByte(std::size_t index) const {
    if (index < static_cast<std::size_t>(fence_)) return false;
    const std::size_t offset = index - fence_;
    if (offset >= rowsBytes_) return false;
    return offset % step_ < RowBytes();
  }

  int width_;
  int height_;
  int pixelBytes_;
  int fence_;
  int step_;
  std::size_t rowsBytes_;
  std::vector<std::uint8_t> bytes_;
};
