// Small RGB8 test images, rows packed without padding.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3
};

inline RgbImage FlatImage(std::uint32_t width, std::uint32_t height, std::uint8_t red,
                          std::uint8_t green, std::uint8_t blue) {
  RgbImage image{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i) {
    image.pixels.insert(image.pixels.end(), {red, green, blue});
  }
  return image;
}

// Noise compresses badly, so even small images span several 4096-byte buffers.
inline RgbImage NoiseImage(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  RgbImage image{width, height, std::vector<std::uint8_t>(width * height * 3)};
  std::mt19937 generator(seed);
  for (auto& value : image.pixels) {
    value = static_cast<std::uint8_t>(generator() & 0xFF);
  }
  return image;
}
