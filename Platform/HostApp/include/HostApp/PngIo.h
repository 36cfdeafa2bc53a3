#pragma once

#include <filesystem>

#include "HostApp/RgbaImage.h"

namespace drelix::host {

// Reads any PNG (palette, gray, 8 or 16 bits, with or without alpha,
// interlaced or not) as 8-bit RGBA. A file that is not a PNG, is corrupt or
// truncated, or is larger than kMaxImageSide per side is refused with a
// HostError naming the file.
RgbaImage readPng(const std::filesystem::path& file);

// Writes the image as an 8-bit RGB PNG (alpha dropped) or RGBA PNG. The data
// goes to a temporary name beside the file and is renamed over it only once
// it is complete, so a failed write never leaves a truncated PNG under the
// final name.
void writePng(const std::filesystem::path& file, const RgbaImage& image, bool withAlpha);

}  // namespace drelix::host
