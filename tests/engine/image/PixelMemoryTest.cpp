// Pixel buffers on both sides of the sizes where they are mapped and where
// they ask for huge pages: zero-filled, aligned, writable to the last byte;
// sizes no system can map are refused, never wrapped into a small buffer.
#include <gtest/gtest.h>

#include <cstdint>

#include "PixelMemory.h"

namespace {

TEST(PixelMemory, BuffersAroundTheMappingSizesAreZeroAlignedAndWholly) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const std::size_t sizes[] = {1,           256 * 1024 - 64, 256 * 1024,  2 * kMiB - 64,
                               2 * kMiB,    2 * kMiB + 1,    6311520,     17 * kMiB - 100,
                               25064640,    31 * kMiB};
  for (const std::size_t bytes : sizes) {
    std::uint8_t* pixels = drelix::AllocateZeroedPixels(bytes);
    ASSERT_NE(pixels, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pixels) % 64, 0u) << bytes;
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += pixels[i] != 0;
    EXPECT_EQ(nonZero, 0u) << bytes;
    pixels[0] = 1;
    pixels[bytes - 1] = 2;
    drelix::FreePixels(pixels);
  }
}

TEST(PixelMemory, SizesNoSystemCanMapAreRefused) {
  for (const std::size_t bytes : {SIZE_MAX, SIZE_MAX - 64, SIZE_MAX - 2 * 1024 * 1024, SIZE_MAX / 2}) {
    EXPECT_EQ(drelix::AllocateZeroedPixels(bytes), nullptr) << bytes;
  }
}

}  // namespace
