// Buffers and images for the resize and rotation tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "GuardedPixels.h"
#include "IppiImage.h"
#include "gtest/gtest.h"

namespace resampletest {

// Bytes written where no call may write: before and after a buffer and in
// every row tail.
constexpr std::uint8_t kSentinel = GuardedPixels::kGuard;

// A plane of width x height pixels that start as the sentinel, so that a
// pixel no call wrote still reads as one, in wide fences with odd row tails.
inline GuardedPixels SentinelPlane(int width, int height, int bytesPerPixel) {
  return GuardedPixels(width, height, bytesPerPixel, GuardFences{64, 7, true}, kSentinel);
}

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
