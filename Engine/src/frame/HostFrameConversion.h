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

// Converts `pixels` pixels of one row: host to Rgb8 or Rgb8 to host.
using RowConversion = void (*)(const std::uint8_t* in, std::uint8_t* out, int pixels);

// The row conversions that the vector level in force allows, chosen once and
// kept for every row of a frame.
class HostRowConverter {
 public:
  HostRowConverter();

  // Host row `row` of the frame into memory row `row` of the image, which
  // holds at least width pixels and that many rows.
  void ToRgb(HostFrameView frame, int row, int width, TIppiImage& image) const;
  // The same into width * 3 bytes at out.
  void ToRgb(HostFrameView frame, int row, int width, std::uint8_t* out) const;

  // Memory row `row` of the image into host row `row` as 255, red, green,
  // blue; pixels the image does not hold are written black. The writes
  // bypass the cache: FinishHostWrites before the frame goes back.
  void ToHost(const TIppiImage& image, int row, int width, void* pixels, std::int32_t rowBytes) const;

 private:
  RowConversion toRgb_;
  RowConversion toHost_;
};

// Writes the red, green and blue of width x height host pixels into memory
// rows 0..height-1 of image, which holds at least that many pixels.
void HostToRgb(HostFrameView frame, int width, int height, TIppiImage& image);

// The same from row firstRow on, for a frame that is not read again soon:
// the image's lines are written around the cache.
void HostToRgbStreaming(HostFrameView frame, int width, int height, TIppiImage& image,
                        int firstRow = 0);

// Writes width x height host pixels as 255, red, green, blue from the image.
// Pixels the image does not hold are written black.
void RgbToHost(const TIppiImage& image, int width, int height, void* pixels, std::int32_t rowBytes);

// Makes the host-frame writes above visible in order; called before the
// frame goes back to the host (they bypass the cache).
void FinishHostWrites();

}  // namespace drelix
