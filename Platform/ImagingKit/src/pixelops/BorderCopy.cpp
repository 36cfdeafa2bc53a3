/*
 * Copies a source image into a larger destination at the offset given by the top and left borders,
 * then fills the area around it with either one constant pixel value or copies of the source's
 * edge pixels. Each public entry point packs its arguments into a CopyGeometry and calls a
 * template worker keyed on the pixel's byte count. The worker first runs the shared entry check,
 * which includes the border test, and writes nothing unless that check passes. The float forms
 * reuse the byte workers: they treat a pixel as 4, 12 or 16 plain bytes and fill with kZeroPixel.
 * SetChannelRgba8 writes one byte in every 4-byte pixel of an area.
 */
#include "ImagingKit/BorderCopy.h"

#include <cstddef>
#include <cstring>

#include "EntryCheck.h"

namespace imagingkit {

namespace {

// Arguments shared by every copy. Steps are byte strides between rows, sizes are in pixels, and
// the borders count pixels before the source in each direction.
struct CopyGeometry {
  const std::uint8_t* src;
  int srcStep;
  Size srcSize;
  std::uint8_t* dst;
  int dstStep;
  Size dstSize;
  int topBorder;
  int leftBorder;
};

// A border that is negative, or too wide for the destination to hold the
// source beside it. Compared in 64 bits so a huge border cannot wrap.
Status CheckBorders(const CopyGeometry& g) {
  // Negative borders are refused before the size test, so the size test only ever sees offsets of
  // zero or more.
  if (g.topBorder < 0 || g.leftBorder < 0) return StatusBadArgumentError;
  // Example: a source 10 wide with a left border of 3 needs a destination at least 13 wide.
  // Whatever width remains becomes the right border, and likewise the bottom border in height.
  if (static_cast<long long>(g.dstSize.width) < static_cast<long long>(g.srcSize.width) + g.leftBorder ||
      static_cast<long long>(g.dstSize.height) < static_cast<long long>(g.srcSize.height) + g.topBorder) {
    return StatusSizeError;
  }
  return StatusOk;
}

// pixelBytes is 1 to 16 here, so the cast to int cannot lose anything. CheckBorders is evaluated
// before entry::Check is entered, and its status is passed as the final argument.
Status CheckGeometry(const CopyGeometry& g, std::size_t pixelBytes, const void* value) {
  const int bytes = static_cast<int>(pixelBytes);
  return entry::Check({value},
                       {{g.src, g.srcStep, g.srcSize, bytes}},
                       {g.dst, g.dstStep, g.dstSize, bytes},
                       {},
                       {},
                       CheckBorders(g));
}

// The row index is widened to ptrdiff_t first, so row times step is not computed in int.
std::uint8_t* DstRow(const CopyGeometry& g, int row) {
  return g.dst + static_cast<std::ptrdiff_t>(row) * g.dstStep;
}

const std::uint8_t* SrcRow(const CopyGeometry& g, int row) {
  return g.src + static_cast<std::ptrdiff_t>(row) * g.srcStep;
}

// Fills count pixels with one pixel value by doubling the filled span, so the
// work is a handful of block moves rather than a per-pixel loop.
void FillPixels(std::uint8_t* out, const std::uint8_t* pixel, std::size_t pixelBytes,
                std::size_t count) {
  // count can be 0 when a border is zero wide. out may then point just past the copied pixels, so
  // nothing at all may be written.
  if (count == 0) return;
  std::memcpy(out, pixel, pixelBytes);
  std::size_t filled = 1;
  while (filled < count) {
    // Each copy reads only the already filled prefix and never overlaps it. Example, count 7:
    // filled goes 1, 2, 4, then a chunk of 3 brings it to 7.
    const std::size_t chunk = filled <= count - filled ? filled : count - filled;
    std::memcpy(out + filled * pixelBytes, out, chunk * pixelBytes);
    filled += chunk;
  }
}

template <std::size_t PixelBytes>
Status CopyConstBorder(const CopyGeometry& g, const std::uint8_t* value) {
  const Status status = CheckGeometry(g, PixelBytes, value);
  if (status != StatusOk) return status;

  const std::size_t left = static_cast<std::size_t>(g.leftBorder);
  const std::size_t srcWidth = static_cast<std::size_t>(g.srcSize.width);
  const std::size_t dstWidth = static_cast<std::size_t>(g.dstSize.width);
  // This cannot wrap, because CheckBorders has already guaranteed dstWidth >= left + srcWidth by
  // the time this line runs.
  const std::size_t right = dstWidth - left - srcWidth;

  // An all-zero value lets every fill be one memset. Any nonzero byte sends the fills through
  // FillPixels instead.
  bool valueIsZero = true;
  for (std::size_t c = 0; c < PixelBytes; ++c) valueIsZero = valueIsZero && value[c] == 0;

  auto fillBorder = [&](std::uint8_t* out, std::size_t count) {
    if (valueIsZero) {
      std::memset(out, 0, count * PixelBytes);
    } else {
      FillPixels(out, value, PixelBytes, count);
    }
  };

  // This is the first destination row below the copied source. Example: topBorder 2 and source
  // height 5 copy rows 2 to 6, and rows from 7 down are filled.
  const int bottomStart = g.topBorder + g.srcSize.height;
  for (int row = 0; row < g.dstSize.height; ++row) {
    std::uint8_t* out = DstRow(g, row);
    // Top and bottom border rows are filled across the whole destination width, corners included.
    if (row < g.topBorder || row >= bottomStart) {
      fillBorder(out, dstWidth);
      continue;
    }
    fillBorder(out, left);
    // Destination row `row` takes source row row - topBorder, placed after the left border.
    std::memcpy(out + left * PixelBytes, SrcRow(g, row - g.topBorder), srcWidth * PixelBytes);
    fillBorder(out + (left + srcWidth) * PixelBytes, right);
  }
  return StatusOk;
}

// Replicate takes no value argument, so g.src stands in the entry check's pointer list.
template <std::size_t PixelBytes>
Status CopyReplicateBorder(const CopyGeometry& g) {
  const Status status = CheckGeometry(g, PixelBytes, g.src);
  if (status != StatusOk) return status;

  const std::size_t left = static_cast<std::size_t>(g.leftBorder);
  const std::size_t srcWidth = static_cast<std::size_t>(g.srcSize.width);
  const std::size_t dstWidth = static_cast<std::size_t>(g.dstSize.width);
  const std::size_t right = dstWidth - left - srcWidth;
  const std::size_t rowBytes = dstWidth * PixelBytes;

  // The source rows are written first. The top and bottom borders are then copied from the
  // finished first and last written rows, so their corners already hold the corner source pixels;
  // reversing this order would copy unfinished rows.
  const int firstWritten = g.topBorder;
  const int lastWritten = g.topBorder + g.srcSize.height - 1;
  for (int row = firstWritten; row <= lastWritten; ++row) {
    std::uint8_t* out = DstRow(g, row);
    const std::uint8_t* in = SrcRow(g, row - g.topBorder);
    // The left border repeats the first pixel of the source row.
    FillPixels(out, in, PixelBytes, left);
    std::memcpy(out + left * PixelBytes, in, srcWidth * PixelBytes);
    // The right border repeats the last pixel of the source row, at offset srcWidth - 1.
    FillPixels(out + (left + srcWidth) * PixelBytes, in + (srcWidth - 1) * PixelBytes, PixelBytes,
               right);
  }
  for (int row = 0; row < firstWritten; ++row) {
    std::memcpy(DstRow(g, row), DstRow(g, firstWritten), rowBytes);
  }
  for (int row = lastWritten + 1; row < g.dstSize.height; ++row) {
    std::memcpy(DstRow(g, row), DstRow(g, lastWritten), rowBytes);
  }
  return StatusOk;
}

}  // namespace

// Brace initialiser in CopyGeometry's field order. If the fields are reordered, this macro and the
// struct must change together.
#define DRELIX_GEOMETRY {src, srcStep, srcSize, dst, dstStep, dstSize, topBorder, leftBorder}

Status CopyConstBorderGray8(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                            int dstStep, Size dstSize, int topBorder, int leftBorder,
                            std::uint8_t value) {
  // The gray value is passed by the address of the parameter, which lives for the whole call.
  return CopyConstBorder<1>(DRELIX_GEOMETRY, &value);
}

Status CopyConstBorderRgb8(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                           int dstStep, Size dstSize, int topBorder, int leftBorder,
                           const std::uint8_t value[3]) {
  return CopyConstBorder<3>(DRELIX_GEOMETRY, value);
}

Status CopyConstBorderRgba8(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                            int dstStep, Size dstSize, int topBorder, int leftBorder,
                            const std::uint8_t value[4]) {
  return CopyConstBorder<4>(DRELIX_GEOMETRY, value);
}

namespace {
// 16 zero bytes are enough for the widest pixel, the 16-byte Rgba32f.
constexpr std::uint8_t kZeroPixel[16] = {};
}

Status CopyZeroBorderGray32f(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                             int dstStep, Size dstSize, int topBorder, int leftBorder) {
  // A Gray32f pixel is filled as 4 bytes.
  return CopyConstBorder<4>(DRELIX_GEOMETRY, kZeroPixel);
}

Status CopyZeroBorderRgb32f(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                            int dstStep, Size dstSize, int topBorder, int leftBorder) {
  return CopyConstBorder<12>(DRELIX_GEOMETRY, kZeroPixel);
}

Status CopyZeroBorderRgba32f(const std::uint8_t* src, int srcStep, Size srcSize, std::uint8_t* dst,
                             int dstStep, Size dstSize, int topBorder, int leftBorder) {
  return CopyConstBorder<16>(DRELIX_GEOMETRY, kZeroPixel);
}

Status CopyReplicateBorderGray8(const std::uint8_t* src, int srcStep, Size srcSize,
                                std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                int leftBorder) {
  return CopyReplicateBorder<1>(DRELIX_GEOMETRY);
}

Status CopyReplicateBorderRgb8(const std::uint8_t* src, int srcStep, Size srcSize,
                               std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                               int leftBorder) {
  return CopyReplicateBorder<3>(DRELIX_GEOMETRY);
}

Status CopyReplicateBorderRgba8(const std::uint8_t* src, int srcStep, Size srcSize,
                                std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                int leftBorder) {
  return CopyReplicateBorder<4>(DRELIX_GEOMETRY);
}

Status CopyReplicateBorderGray32f(const std::uint8_t* src, int srcStep, Size srcSize,
                                  std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                  int leftBorder) {
  // The float forms only move bytes, so Gray32f shares the 4-byte worker with Rgba8.
  return CopyReplicateBorder<4>(DRELIX_GEOMETRY);
}

Status CopyReplicateBorderRgb32f(const std::uint8_t* src, int srcStep, Size srcSize,
                                 std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                 int leftBorder) {
  return CopyReplicateBorder<12>(DRELIX_GEOMETRY);
}

Status CopyReplicateBorderRgba32f(const std::uint8_t* src, int srcStep, Size srcSize,
                                  std::uint8_t* dst, int dstStep, Size dstSize, int topBorder,
                                  int leftBorder) {
  return CopyReplicateBorder<16>(DRELIX_GEOMETRY);
}

#undef DRELIX_GEOMETRY

// The area is checked as 4-byte pixels. The loop writes every fourth byte from channel, so
// pointing channel at byte k of the first pixel sets channel k in every pixel.
Status SetChannelRgba8(std::uint8_t value, std::uint8_t* channel, int step, Size size) {
  // channel points into the first pixel; its rows are still whole pixels.
  if (const Status status = entry::Check({}, {}, {channel, step, size, 4}); status != StatusOk) {
    return status;
  }
  for (int row = 0; row < size.height; ++row) {
    std::uint8_t* pixel = channel + static_cast<std::ptrdiff_t>(row) * step;
    // The x offset is formed in size_t so that x * 4 is not computed in int.
    for (int x = 0; x < size.width; ++x) pixel[static_cast<std::size_t>(x) * 4] = value;
  }
  return StatusOk;
}

}  // namespace imagingkit
