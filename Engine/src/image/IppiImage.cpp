/*
 * Allocate sizes rows with RowStride and BytesPerPixel and takes zero-filled memory from
 * AllocateZeroedPixels before it releases the old buffer. Buffers move between images through
 * SwapBuffers, so data, size, stride and layout travel together. Assign reuses a buffer of
 * identical geometry and otherwise reallocates, then copies through CopyRegion. Both region copies
 * go through CopyRegionWith, which maps region rows onto memory rows from the bottom up and hands
 * the part inside the source to one kit border copy chosen by layout.
 */
#include "IppiImage.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "ImagingKit/BorderCopy.h"
#include "PixelMemory.h"

int BytesPerPixel(std::int32_t layout) {
  switch (layout) {
    case Gray8: return 1;
    case Rgb8: return 3;
    case Rgba8: return 4;
    case Gray32f: return 4;
    case Rgb32f: return 12;
    case Rgba32f: return 16;
    default: return 1;
  }
}

std::int64_t RowStride(std::int32_t width, std::int32_t layout) {
  // Division truncates toward zero, as the stride is defined for any width.
  const std::int64_t stride =
      4 * ((static_cast<std::int64_t>(width) + 31) / 4) * BytesPerPixel(layout);
  // Width 100 in Rgb8: (100 + 31) / 4 = 32, times 4 is 128 pixels of 3 bytes, a stride of 384. A
  // stride beyond the int range gives -1, which Allocate turns into a length_error.
  return stride > INT_MAX || stride < INT_MIN ? -1 : stride;
}

TIppiImage::TIppiImage(int layoutCode) : layout(layoutCode) {}

TIppiImage::~TIppiImage() { FreeData(); }

TIppiImage::TIppiImage(TIppiImage&& other) noexcept
    : bitmap(std::move(other.bitmap)), layout(other.layout), truncateOnResize(other.truncateOnResize) {
  // This image still has its default fields here (null data, zero size and stride), so the swap
  // leaves other empty; layout was copied first, so both end with the same one.
  SwapBuffers(other);
}

void TIppiImage::SwapBuffers(TIppiImage& other) noexcept {
  std::swap(data, other.data);
  std::swap(width, other.width);
  std::swap(height, other.height);
  std::swap(roiSize, other.roiSize);
  std::swap(step, other.step);
  std::swap(layout, other.layout);
}

void TIppiImage::FreeData() {
  drelix::FreePixels(data);
  data = nullptr;
}

void TIppiImage::Allocate(int newWidth, int newHeight) {
  if (newWidth < 0 || newHeight < 0) throw std::length_error("image size is negative");
  const std::int64_t newStep = RowStride(newWidth, layout);
  if (newStep < 0) throw std::length_error("image row does not fit a 32-bit stride");
  const std::int64_t bytes = newStep * newHeight;
  if (bytes > INT_MAX) throw std::length_error("image buffer does not fit 2^31 - 1 bytes");

  std::uint8_t* fresh = drelix::AllocateZeroedPixels(static_cast<std::size_t>(bytes));
  if (fresh == nullptr) throw std::bad_alloc();

  // The old buffer is freed only once the new one exists, so every throw above leaves the image as
  // it was.
  FreeData();
  data = fresh;
  width = newWidth;
  height = newHeight;
  roiSize = ImageSize{newWidth, newHeight};
  step = static_cast<std::int32_t>(newStep);
  // Rgba8 gets its alpha 255 here, written from byte 3 of the first pixel over the whole region;
  // other layouts stay all zero.
  if (layout == Rgba8) {
    imagingkit::SetChannelRgba8(255, data + 3, step, imagingkit::Size{roiSize.width, roiSize.height});
  }
}

void TIppiImage::Assign(const TIppiImage& src) {
  if (&src == this) return;
  const bool sameBuffer = data != nullptr && layout == src.layout && width == src.width &&
                          height == src.height && step == src.step;
  if (sameBuffer && src.data != nullptr) {
    // Row tails are zero in both buffers, so one block move is the whole copy.
    std::memcpy(data, src.data, BufferSize());
    return;
  }
  if (!sameBuffer) {
    FreeData();
    layout = src.layout;
    Allocate(src.width, src.height);
  } else {
    // This branch runs only when src has no buffer: this buffer returns to the state of a fresh
    // allocation, and the copy below writes nothing because CopyRegionWith returns on a null
    // source.
    std::memset(data, 0, BufferSize());
    if (layout == Rgba8) {
      imagingkit::SetChannelRgba8(255, data + 3, step, imagingkit::Size{width, height});
    }
  }
  // dst now matches src's size and layout with a full region, so the keepDst checks pass and the
  // whole image is copied.
  src.CopyRegion(this, 0, 0, src.width - 1, src.height - 1, true);
}

void TIppiImage::CopyRegion(TIppiImage* dst, int x0, int y0, int x1, int y1, bool keepDst) const {
  CopyRegionWith(BorderMode::Constant, dst, x0, y0, x1, y1, keepDst);
}

void TIppiImage::CopyRegionReplicate(TIppiImage* dst, int x0, int y0, int x1, int y1,
                                     bool keepDst) const {
  CopyRegionWith(BorderMode::Replicate, dst, x0, y0, x1, y1, keepDst);
}

namespace {

using KitCopy = imagingkit::Status (*)(const std::uint8_t*, int, imagingkit::Size, std::uint8_t*,
                                       int, imagingkit::Size, int, int);

// The 8-bit constant-border copies take a fill value; these wrappers fix it at zero so that every
// layout fits the KitCopy signature.
imagingkit::Status ZeroBorderGray8(const std::uint8_t* s, int ss, imagingkit::Size sz,
                                   std::uint8_t* d, int ds, imagingkit::Size dz, int top, int left) {
  return imagingkit::CopyConstBorderGray8(s, ss, sz, d, ds, dz, top, left, 0);
}
imagingkit::Status ZeroBorderRgb8(const std::uint8_t* s, int ss, imagingkit::Size sz,
                                  std::uint8_t* d, int ds, imagingkit::Size dz, int top, int left) {
  static constexpr std::uint8_t zero[3] = {0, 0, 0};
  return imagingkit::CopyConstBorderRgb8(s, ss, sz, d, ds, dz, top, left, zero);
}
imagingkit::Status ZeroBorderRgba8(const std::uint8_t* s, int ss, imagingkit::Size sz,
                                   std::uint8_t* d, int ds, imagingkit::Size dz, int top, int left) {
  static constexpr std::uint8_t zero[4] = {0, 0, 0, 0};
  return imagingkit::CopyConstBorderRgba8(s, ss, sz, d, ds, dz, top, left, zero);
}

// The kit operation for a layout; null for codes that have none.
KitCopy SelectKitCopy(std::int32_t layout, bool replicate) {
  switch (layout) {
    case Gray8: return replicate ? imagingkit::CopyReplicateBorderGray8 : ZeroBorderGray8;
    case Rgb8: return replicate ? imagingkit::CopyReplicateBorderRgb8 : ZeroBorderRgb8;
    case Rgba8: return replicate ? imagingkit::CopyReplicateBorderRgba8 : ZeroBorderRgba8;
    case Gray32f:
      return replicate ? imagingkit::CopyReplicateBorderGray32f : imagingkit::CopyZeroBorderGray32f;
    case Rgb32f:
      return replicate ? imagingkit::CopyReplicateBorderRgb32f : imagingkit::CopyZeroBorderRgb32f;
    case Rgba32f:
      return replicate ? imagingkit::CopyReplicateBorderRgba32f
                       : imagingkit::CopyZeroBorderRgba32f;
    default: return nullptr;
  }
}

}  // namespace

void TIppiImage::CopyRegionWith(BorderMode mode, TIppiImage* dst, int x0, int y0, int x1, int y1,
                                bool keepDst) const {
  if (dst == nullptr || dst == this || x1 < x0 || y1 < y0) return;
  // The arithmetic is 64-bit so that x0 = INT_MIN and x1 = INT_MAX give 2^32 instead of
  // overflowing.
  const std::int64_t regionWidth = static_cast<std::int64_t>(x1) - x0 + 1;
  const std::int64_t regionHeight = static_cast<std::int64_t>(y1) - y0 + 1;

  if (keepDst) {
    // The copy size comes partly from the destination, so only a destination
    // that matches the region exactly can be written safely.
    if (dst->layout != layout || dst->width != regionWidth || dst->height != regionHeight ||
        dst->roiSize.width != dst->width || dst->roiSize.height != dst->height ||
        dst->data == nullptr) {
      return;
    }
  } else {
    if (regionWidth > INT_MAX || regionHeight > INT_MAX) {
      throw std::length_error("region does not fit a 32-bit size");
    }
    // Allocate first: a refused size leaves the destination as it was.
    TIppiImage fresh(layout);
    fresh.Allocate(static_cast<int>(regionWidth), static_cast<int>(regionHeight));
    // The old buffer goes with fresh.
    dst->SwapBuffers(fresh);
  }

  // Without a kit copy or a source buffer, dst keeps what the steps above left: unchanged with
  // keepDst, otherwise a fresh zero-filled region (alpha 255 for Rgba8).
  const KitCopy copy = SelectKitCopy(layout, mode == BorderMode::Replicate);
  if (copy == nullptr || data == nullptr) return;

  // Region rows count from the end of the buffer: region row y is memory row
  // height - 1 - y, so the region's last row y1 comes first.
  const std::int64_t W = width;
  const std::int64_t H = height;
  const std::int64_t leftBorder = x0 < 0 ? -static_cast<std::int64_t>(x0) : 0;
  const std::int64_t firstColumn = x0 > 0 ? x0 : 0;
  std::int64_t firstRow = H - 1 - y1;
  std::int64_t topBorder = 0;
  // With H = 10 and y1 = 12, firstRow is -3: the region's three highest rows lie past the buffer
  // and become topBorder = 3, and copying starts at memory row 0.
  if (firstRow < 0) {
    topBorder = static_cast<std::int64_t>(y1) - H + 1;
    firstRow = 0;
  }
  // Past the right edge, the copy runs from firstColumn to the last source column; otherwise it
  // fills dst's width less the left border. With W = 10, x0 = 2 and x1 = 12 copy 8 columns (2..9),
  // while x0 = -3 and x1 = 4 copy 8 - 3 = 5 (0..4). copyHeight follows the same rule on memory
  // rows.
  const std::int64_t copyWidth = x1 >= W ? W - firstColumn : dst->roiSize.width - leftBorder;
  const std::int64_t copyHeight =
      y1 >= H ? H - (y0 > 0 ? y0 : 0) : dst->roiSize.height - (y0 < 0 ? -static_cast<std::int64_t>(y0) : 0);
  // No pixel of the region inside the source: the kit would refuse; the source
  // address is not even formed.
  if (copyWidth <= 0 || copyHeight <= 0) return;

  const int bytesPerPixel = BytesPerPixel(layout);
  const std::uint8_t* source = data + firstRow * step + firstColumn * bytesPerPixel;
  // The source block lands topBorder rows and leftBorder columns into dst's region; the kit's
  // border mode covers the rest of that region.
  copy(source, step, imagingkit::Size{static_cast<int>(copyWidth), static_cast<int>(copyHeight)},
       dst->data, dst->step, imagingkit::Size{dst->roiSize.width, dst->roiSize.height},
       static_cast<int>(topBorder), static_cast<int>(leftBorder));
}
