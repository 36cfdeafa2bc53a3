/*
 * Moves pixels between host ARGB frames and Rgb8 images one row at a time. For each conversion, it
 * uses the best variant from a table that the vector level in force allows. A HostRowConverter
 * picks its two functions once, when it is built, and the whole-frame helpers build one and run it
 * over every row. The streaming variants write around the cache. So HostToRgbStreaming ends with a
 * fence, and FinishHostWrites must run before host output is handed back.
 */
#include "HostFrameConversion.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "HostRowConversions.h"
#include "ImagingKit/SimdVariants.h"

namespace drelix {

void ArgbRowToRgbPlain(const std::uint8_t* in, std::uint8_t* out, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    // Byte 0 of each host pixel (alpha) is dropped: host bytes A,R,G,B become R,G,B.
    out[0] = in[1];
    out[1] = in[2];
    out[2] = in[3];
    in += 4;
    out += 3;
  }
}

void RgbRowToArgbPlain(const std::uint8_t* in, std::uint8_t* out, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    // Host alpha is always written opaque, whatever the image held.
    out[0] = 255;
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
    in += 3;
    out += 4;
  }
}

const std::array<RowConversionVariant, 2> kArgbRowToRgbVariants{{
    {imagingkit::SimdLevel::Plain, "plain", ArgbRowToRgbPlain},
    {imagingkit::SimdLevel::Ssse3, "ssse3", ArgbRowToRgbSsse3},
}};

const std::array<RowConversionVariant, 2> kArgbRowToRgbStreamingVariants{{
    {imagingkit::SimdLevel::Plain, "plain", ArgbRowToRgbPlain},
    {imagingkit::SimdLevel::Ssse3, "ssse3 streaming", ArgbRowToRgbStreamingSsse3},
}};

const std::array<RowConversionVariant, 2> kRgbRowToArgbVariants{{
    {imagingkit::SimdLevel::Plain, "plain", RgbRowToArgbPlain},
    {imagingkit::SimdLevel::Ssse3, "ssse3 streaming", RgbRowToArgbStreamingSsse3},
}};

HostRowConverter::HostRowConverter()
    : toRgb_(imagingkit::BestAllowedEntry(kArgbRowToRgbVariants).function),
      toHost_(imagingkit::BestAllowedEntry(kRgbRowToArgbVariants).function) {}

void HostRowConverter::ToRgb(HostFrameView frame, int row, int width, TIppiImage& image) const {
  ToRgb(frame, row, width, image.Row(row));
}

void HostRowConverter::ToRgb(HostFrameView frame, int row, int width, std::uint8_t* out) const {
  const auto* base = static_cast<const std::uint8_t*>(frame.pixels);
  toRgb_(base + HostRowOffset(row, frame.rowBytes), out, width);
}

void HostRowConverter::ToHost(const TIppiImage& image, int row, int width, void* pixels,
                              std::int32_t rowBytes) const {
  auto* out = static_cast<std::uint8_t*>(pixels) + HostRowOffset(row, rowBytes);
  // A null image, or a row at or past the image's height, holds nothing, so the whole host row
  // goes black. Example: width 10 with image.width 6 converts columns 0..5 and blackens 6..9.
  const bool held = image.data != nullptr && row < image.height;
  const int heldColumns = held ? std::min(width, image.width) : 0;
  if (heldColumns > 0) toHost_(image.Row(row), out, heldColumns);
  // Pixels the image does not hold are written opaque black.
  for (int x = heldColumns; x < width; ++x) {
    std::uint8_t* pixel = out + static_cast<std::size_t>(x) * 4;
    pixel[0] = 255;
    pixel[1] = pixel[2] = pixel[3] = 0;
  }
}

void HostToRgb(HostFrameView frame, int width, int height, TIppiImage& image) {
  const HostRowConverter rows;
  for (int r = 0; r < height; ++r) rows.ToRgb(frame, r, width, image);
}

void HostToRgbStreaming(HostFrameView frame, int width, int height, TIppiImage& image,
                        int firstRow) {
  const auto* base = static_cast<const std::uint8_t*>(frame.pixels);
  const RowConversion convert = imagingkit::BestAllowedEntry(kArgbRowToRgbStreamingVariants).function;
  // A negative firstRow counts as 0. Rows before firstRow are left untouched, since the caller has
  // filled them already.
  for (int r = std::max(firstRow, 0); r < height; ++r) convert(base + HostRowOffset(r, frame.rowBytes), image.Row(r), width);
  // Orders the streaming stores before the image rows are read.
  _mm_sfence();
}

void RgbToHost(const TIppiImage& image, int width, int height, void* pixels, std::int32_t rowBytes) {
  const HostRowConverter rows;
  for (int r = 0; r < height; ++r) rows.ToHost(image, r, width, pixels, rowBytes);
}

void FinishHostWrites() { _mm_sfence(); }

}  // namespace drelix
