// PNG encoding into memory with libpng, and a decode driver that reads
// through png_mem_read_func.
#pragma once

#include <cstdint>
#include <vector>

#include "MemoryImageSources.h"
#include "TestImages.h"

// 8-bit RGB PNG of the image.
std::vector<std::uint8_t> EncodePng(const RgbImage& image);

struct PngDecodeOutcome {
  bool decoded = false;
  char error[128] = {};  // libpng's error message when not decoded
};

// Decodes an 8-bit RGB PNG through the buffer into *image. Images over a
// megabyte are refused so that corrupt headers cannot ask for huge buffers.
PngDecodeOutcome DecodePng(PngMemoryBuffer* buffer, RgbImage* image);
