#include <cstring>

#include "MemoryImageSources.h"

// png_error long-jumps out of this frame, so nothing here may need destruction.
void png_mem_read_func(png_structp png, png_bytep destination, size_t length) {
  if (png == nullptr) {
    return;  // no read structure to report the failure to
  }
  auto* source = static_cast<PngMemoryBuffer*>(png_get_io_ptr(png));
  // position > size would make the remaining count wrap around.
  if (source == nullptr || source->data == nullptr || source->position > source->size) {
    png_error(png, "png_mem_read_func failed");
  }
  // Compared against what remains so that a huge length cannot wrap position.
  const size_t remaining = source->size - source->position;
  if (length > remaining) {
    png_error(png, "png_mem_read_func failed");
  }
  if (length == 0) {
    return;
  }
  if (destination == nullptr) {
    png_error(png, "png_mem_read_func failed");
  }
  std::memcpy(destination, source->data + source->position, length);
  source->position += static_cast<uint32_t>(length);
}
