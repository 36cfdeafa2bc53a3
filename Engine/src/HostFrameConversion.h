// Moves pixels between host frames (4 bytes: alpha, red, green, blue) and
// Rgb8 engine images. Host row r starts at pixels + trunc(r * rowBytes / 4) * 4,
// so a negative stride walks the host buffer backwards.
#pragma once

#include <cstdint>

#include "IppiImage.h"

namespace drelix {

struct HostFrameView {
  const void* pixels;
  std::int32_t rowBytes;
};

// Byte offset of host row r from the frame's pixels.
inline std::int64_t HostRowOffset(std::int32_t row, std::int32_t rowBytes) {
  return static_cast<std::int64_t>(row) * rowBytes / 4 * 4;
}

// One host row of width pixels into one image row.
void HostRowToRgb(const std::uint8_t* hostRow, std::uint8_t* imageRow, int width);

// Writes the red, green and blue of width x height host pixels into memory
// rows 0..height-1 of image, which holds at least that many pixels.
void HostToRgb(HostFrameView frame, int width, int height, TIppiImage& image);

// The same, for a frame that is not read again soon: the image's lines are
// written around the cache.
void HostToRgbStreaming(HostFrameView frame, int width, int height, TIppiImage& image);

// Writes width x height host pixels as 255, red, green, blue from the image.
// Pixels the image does not hold are written black.
void RgbToHost(const TIppiImage& image, int width, int height, void* pixels, std::int32_t rowBytes);

// Makes the host-frame writes above visible in order; called before the
// frame goes back to the host (they bypass the cache).
void FinishHostWrites();

// The same for one memory row of the image, into host row `row`.
void RgbRowToHost(const TIppiImage& image, int row, int width, void* pixels, std::int32_t rowBytes);

namespace testing_hooks {
// Runs the plain and the selected row conversion on the same pixels.
void ArgbRowToRgbVariants(const std::uint8_t* in, std::uint8_t* plain, std::uint8_t* fast, int pixels);
void RgbRowToArgbVariants(const std::uint8_t* in, std::uint8_t* plain, std::uint8_t* fast, int pixels);
void ArgbRowToRgbStreamingVariant(const std::uint8_t* in, std::uint8_t* out, int pixels);
}  // namespace testing_hooks

}  // namespace drelix
