#include "HostFrameConversion.h"

#include <algorithm>
#include <cstddef>

namespace drelix {

void HostToRgb(HostFrameView frame, int width, int height, TIppiImage& image) {
  const auto* base = static_cast<const std::uint8_t*>(frame.pixels);
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* in = base + HostRowOffset(r, frame.rowBytes);
    std::uint8_t* out = image.Row(r);
    for (int x = 0; x < width; ++x) {
      out[0] = in[1];
      out[1] = in[2];
      out[2] = in[3];
      in += 4;
      out += 3;
    }
  }
}

void RgbToHost(const TIppiImage& image, int width, int height, void* pixels, std::int32_t rowBytes) {
  auto* base = static_cast<std::uint8_t*>(pixels);
  const int heldRows = image.data == nullptr ? 0 : std::min(height, image.height);
  const int heldColumns = image.data == nullptr ? 0 : std::min(width, image.width);
  for (int r = 0; r < height; ++r) {
    std::uint8_t* out = base + HostRowOffset(r, rowBytes);
    int x = 0;
    if (r < heldRows) {
      const std::uint8_t* in = image.Row(r);
      for (; x < heldColumns; ++x) {
        out[0] = 255;
        out[1] = in[0];
        out[2] = in[1];
        out[3] = in[2];
        in += 3;
        out += 4;
      }
    }
    for (; x < width; ++x) {
      out[0] = 255;
      out[1] = out[2] = out[3] = 0;
      out += 4;
    }
  }
}

}  // namespace drelix
