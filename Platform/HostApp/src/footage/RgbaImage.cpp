/*
 * Validates image sizes and allocates RGBA buffers. checkedImageBytes rejects any side outside
 * 1..kMaxImageSide and returns the byte count that RgbaImage uses for its zero-filled buffer.
 */
#include "HostApp/RgbaImage.h"

#include <string>

#include "HostApp/HostError.h"

namespace drelix::host {

std::size_t checkedImageBytes(int width, int height, int bytesPerPixel) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    throw HostError("image size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is outside 1..." + std::to_string(kMaxImageSide) + " per side");
  }
  // Widened before multiplying, so a large size cannot overflow int.
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(bytesPerPixel);
}

RgbaImage::RgbaImage(int w, int h) : width(w), height(h), rgba(checkedImageBytes(w, h, 4), 0) {}

}  // namespace drelix::host
