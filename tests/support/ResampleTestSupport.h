// Buffers and images for the resize and rotation tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "IppiImage.h"
#include "gtest/gtest.h"

namespace resampletest {

// Bytes written where no call may write: before and after a buffer and in
// every row tail.
constexpr std::uint8_t kSentinel = 0xA5;

// A plane of width x height pixels whose rows carry a tail of sentinel bytes,
// inside a buffer with sentinel guard bytes before and after it.
class GuardedPlane {
 public:
  static constexpr int kGuardBytes = 64;
  static constexpr int kTailBytes = 7;

  GuardedPlane(int width, int height, int bytesPerPixel)
      : width_(width),
        height_(height),
        bytesPerPixel_(bytesPerPixel),
        step_(width * bytesPerPixel + kTailBytes),
        bytes_(static_cast<std::size_t>(2 * kGuardBytes + step_ * height), kSentinel) {}

  std::uint8_t* data() { return bytes_.data() + kGuardBytes; }
  const std::uint8_t* data() const { return bytes_.data() + kGuardBytes; }
  int step() const { return step_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t* At(int x, int y) { return data() + y * step_ + x * bytesPerPixel_; }
  const std::uint8_t* At(int x, int y) const { return data() + y * step_ + x * bytesPerPixel_; }

  void FillPixels(std::uint8_t value) {
    for (int y = 0; y < height_; ++y) std::memset(At(0, y), value, width_ * bytesPerPixel_);
  }

  // True when every pixel byte still holds the sentinel.
  bool PixelsUntouched() const {
    for (int y = 0; y < height_; ++y) {
      for (int b = 0; b < width_ * bytesPerPixel_; ++b) {
        if (At(0, y)[b] != kSentinel) return false;
      }
    }
    return true;
  }

  // True when guards and row tails still hold the sentinel.
  bool GuardsIntact() const {
    for (int b = 0; b < kGuardBytes; ++b) {
      if (bytes_[b] != kSentinel || bytes_[bytes_.size() - 1 - b] != kSentinel) return false;
    }
    for (int y = 0; y < height_; ++y) {
      for (int b = width_ * bytesPerPixel_; b < step_; ++b) {
        if (data()[y * step_ + b] != kSentinel) return false;
      }
    }
    return true;
  }

 private:
  int width_;
  int height_;
  int bytesPerPixel_;
  int step_;
  std::vector<std::uint8_t> bytes_;
};

inline void FillRandomBytes(std::uint8_t* data, int step, int rowBytes, int rows,
                            std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int y = 0; y < rows; ++y) {
    for (int b = 0; b < rowBytes; ++b) data[y * step + b] = static_cast<std::uint8_t>(byte(random));
  }
}

inline void FillRandomFloats(std::uint8_t* data, int step, int rowFloats, int rows,
                             std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (int y = 0; y < rows; ++y) {
    for (int f = 0; f < rowFloats; ++f) {
      const float v = value(random);
      std::memcpy(data + y * step + f * 4, &v, 4);
    }
  }
}

inline float LoadFloat(const std::uint8_t* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

inline void StoreFloat(std::uint8_t* at, float v) { std::memcpy(at, &v, 4); }

inline bool IsFloatLayout(int layout) { return layout >= Gray32f && layout <= Rgba32f; }

inline int ChannelsOf(int layout) {
  switch (layout) {
    case Gray8: case Gray32f: return 1;
    case Rgb8: case Rgb32f: return 3;
    case Rgba8: case Rgba32f: return 4;
    default: return 1;
  }
}

// An allocated image of the layout with random pixels (bytes, or floats in
// -1..1).
inline void MakeRandomImage(TIppiImage& image, int width, int height, std::uint32_t seed) {
  image.Allocate(width, height);
  const int values = width * ChannelsOf(image.layout);
  if (IsFloatLayout(image.layout)) {
    FillRandomFloats(image.data, image.step, values, height, seed);
  } else {
    FillRandomBytes(image.data, image.step, values, height, seed);
  }
}

// Pixel bytes of every memory row, row tails left out.
inline std::vector<std::uint8_t> PixelBytes(const TIppiImage& image) {
  std::vector<std::uint8_t> out;
  const int rowBytes = image.width * BytesPerPixel(image.layout);
  for (int r = 0; r < image.height; ++r) out.insert(out.end(), image.Row(r), image.Row(r) + rowBytes);
  return out;
}

// The buffer as Allocate leaves it: all 0, the fourth byte of Rgba8 pixels 255.
inline bool AsAllocated(const TIppiImage& image) {
  for (int r = 0; r < image.height; ++r) {
    for (int b = 0; b < image.step; ++b) {
      const bool alpha = image.layout == Rgba8 && b % 4 == 3 && b < image.width * 4;
      if (image.Row(r)[b] != (alpha ? 255 : 0)) return false;
    }
  }
  return true;
}

}  // namespace resampletest
