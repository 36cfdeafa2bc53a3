#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "HostApp/RgbaImage.h"

namespace drelix::host {

// Reads any PNG (palette, gray, 8 or 16 bits, with or without alpha,
// interlaced or not) as 8-bit RGBA. A file that is not a PNG, is corrupt or
// truncated, or is larger than kMaxImageSide per side is refused with a
// HostError naming the file; memory running out while libpng or the system
// reads it, with an OutOfMemoryError naming the file.
RgbaImage readPng(const std::filesystem::path& file);

// The same, decoding straight into rows the caller provides once the size is
// known: `prepare(width, height)` returns `height` row pointers of at least
// width x 4 bytes each (it may refuse the size by throwing).
using PngRowsFor = std::function<std::vector<std::uint8_t*>(int width, int height)>;
void readPngInto(const std::filesystem::path& file, const PngRowsFor& prepare);

// How output PNGs are compressed: zlib level 0..9. Level 1 (the default)
// filters each row against the one above and looks only for runs (zlib's
// RLE strategy): on 1080p footage that measured fastest of the filters and
// strategies at level 1, and on noisy frames also smallest, since searching
// for longer matches in noise finds little. From level 2 libpng picks a
// filter per row and zlib searches fully, for smaller files of clean
// pictures at several times the time.
struct PngSettings {
  int level = 1;
};

// Writes an 8-bit RGB (alpha dropped) or RGBA PNG of width x height to an
// open file descriptor, asking `fillRow(y, row)` for each row of straight
// RGBA or RGB bytes. A write the system refuses is a HostError naming
// `shownName` and the system's reason.
void encodePng(int fd, int width, int height, bool withAlpha,
               const std::function<void(int y, std::uint8_t* row)>& fillRow,
               const PngSettings& settings, const std::filesystem::path& shownName);

// Writes the image to `file` whole: under a temporary name first, renamed
// over `file` once complete.
void writePng(const std::filesystem::path& file, const RgbaImage& image, bool withAlpha,
              const PngSettings& settings = PngSettings{});

}  // namespace drelix::host
