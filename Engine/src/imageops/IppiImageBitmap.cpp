// Exchange with bitmaps. A bitmap keeps one array per pixel column, each pixel
// blue, green, red, alpha; the image keeps padded rows of red, green, blue
// (alpha), with bitmap row y in memory row height - 1 - y, the order of the
// region operations. Each bitmap column becomes one row of a temporary image
// with the sides exchanged; one transpose then turns columns into rows and one
// mirror puts the rows into the bitmap's order.
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "ImagingKit/ChannelSwap.h"
#include "ImagingKit/ColorConvert.h"
#include "ImagingKit/Mirror.h"
#include "ImagingKit/PixelCopy.h"
#include "ImagingKit/Transpose.h"
#include "IppiImage.h"

namespace {

using imagingkit::Size;

static_assert(sizeof(bitmapkit::Pixel) == 4, "bitmap pixels are handed to the kit as 4-byte pixels");

constexpr int kBitmapPixelBytes = 4;
// Bitmap pixels are blue first; the image's are red first.
constexpr int kExchangeRedBlue3[3] = {2, 1, 0};
constexpr int kExchangeRedBlue4[4] = {2, 1, 0, 3};
// Bytes of a bitmap pixel holding red, green and blue.
constexpr int kBitmapRgbBytes[3] = {2, 1, 0};

const std::uint8_t* ColumnBytes(const bitmapkit::Bitmap& bitmap, int x) {
  return reinterpret_cast<const std::uint8_t*>(bitmap.Column(x));
}

std::uint8_t* ColumnBytes(bitmapkit::Bitmap& bitmap, int x) {
  return reinterpret_cast<std::uint8_t*>(bitmap.Column(x));
}

// A column's byte length is the kit's row step, a signed 32-bit value. No
// image whose columns are longer could be allocated anyway.
int ColumnStep(int columnLength) {
  if (columnLength > INT_MAX / kBitmapPixelBytes) {
    throw std::length_error("bitmap columns too long to exchange");
  }
  return columnLength * kBitmapPixelBytes;
}

bool HasEightBitChannels(std::int32_t layout) {
  return layout == Gray8 || layout == Rgb8 || layout == Rgba8;
}

// Converts one bitmap column of 4-byte pixels into one row of a temporary in
// the image's layout.
using ColumnToRow = imagingkit::Status (*)(const std::uint8_t* column, int columnStep,
                                           std::uint8_t* row, int rowStep, Size size);

imagingkit::Status ColumnToGrayRow(const std::uint8_t* column, int columnStep, std::uint8_t* row,
                                   int rowStep, Size size) {
  return imagingkit::RgbaToGray8(column, columnStep, row, rowStep, size, kBitmapRgbBytes);
}

ColumnToRow ColumnConverterFor(std::int32_t layout) {
  switch (layout) {
    case Gray8:
      return ColumnToGrayRow;
    case Rgb8:
      return imagingkit::CopyRgbaToRgb8;
    case Rgba8:
      // The row keeps the alpha 255 its allocation gave it.
      return imagingkit::CopyRgbKeepAlpha;
    default:
      return nullptr;
  }
}

}  // namespace

void TIppiImage::LoadFromBitmap(const bitmapkit::Bitmap& sourceBitmap) {
  const int bitmapWidth = sourceBitmap.Width();
  const int bitmapHeight = sourceBitmap.Height();
  const int columnStep = ColumnStep(bitmapHeight);

  // Row x of the column image is bitmap column x. Float layouts convert no
  // pixels, so they need no temporaries.
  const ColumnToRow convertColumn = ColumnConverterFor(layout);
  TIppiImage columns(layout);
  TIppiImage reordered(layout);
  if (convertColumn != nullptr) {
    columns.Allocate(bitmapHeight, bitmapWidth);
    for (int x = 0; x < bitmapWidth; ++x) {
      convertColumn(ColumnBytes(sourceBitmap, x), columnStep, columns.Row(x), columns.step,
                    Size{bitmapHeight, 1});
    }
  }
  if (layout == Rgb8) reordered.Allocate(bitmapHeight, bitmapWidth);

  // Everything that can throw before this point leaves the image as it was.
  Allocate(bitmapWidth, bitmapHeight);

  const Size imageSize{bitmapWidth, bitmapHeight};
  const Size columnsSize{bitmapHeight, bitmapWidth};
  switch (layout) {
    case Gray8:
      imagingkit::TransposeGray8(columns.data, columns.step, data, step, columnsSize);
      imagingkit::MirrorGray8InPlace(data, step, imageSize, imagingkit::MirrorAxisHorizontal);
      break;
    case Rgb8:
      imagingkit::SwapChannelsRgb8(columns.data, columns.step, reordered.data, reordered.step,
                                   columnsSize, kExchangeRedBlue3);
      imagingkit::TransposeRgb8(reordered.data, reordered.step, data, step, columnsSize);
      imagingkit::MirrorRgb8InPlace(data, step, imageSize, imagingkit::MirrorAxisHorizontal);
      break;
    case Rgba8:
      imagingkit::SwapChannelsRgba8InPlace(columns.data, columns.step, columnsSize,
                                           kExchangeRedBlue4);
      imagingkit::TransposeRgba8(columns.data, columns.step, data, step, columnsSize);
      imagingkit::MirrorRgba8InPlace(data, step, imageSize, imagingkit::MirrorAxisHorizontal);
      break;
    default:
      // No pixels are converted: the image stays zero-filled at the bitmap's size.
      break;
  }
}

void TIppiImage::SaveToBitmap(bitmapkit::Bitmap& targetBitmap) const {
  if (width == 0 && height == 0) return;
  if (width <= 0 || height <= 0) {
    // The bitmap refuses the size and keeps its pixels; only the depth
    // changes. Writing columns here would walk columns the bitmap lacks.
    targetBitmap.Resize(width, height);
    targetBitmap.SetBitDepth(24);
    return;
  }

  const int columnStep = ColumnStep(height);

  // Row x of the column image becomes bitmap column x.
  const Size imageSize{width, height};
  const Size columnsSize{height, width};
  TIppiImage reordered(layout);
  TIppiImage transposed(layout);
  if (layout == Rgb8) reordered.Allocate(width, height);
  if (HasEightBitChannels(layout)) transposed.Allocate(height, width);
  switch (layout) {
    case Gray8:
      imagingkit::TransposeGray8(data, step, transposed.data, transposed.step, imageSize);
      break;
    case Rgb8:
      imagingkit::SwapChannelsRgb8(data, step, reordered.data, reordered.step, imageSize,
                                   kExchangeRedBlue3);
      imagingkit::TransposeRgb8(reordered.data, reordered.step, transposed.data, transposed.step,
                                imageSize);
      break;
    case Rgba8:
      imagingkit::TransposeRgba8(data, step, transposed.data, transposed.step, imageSize);
      imagingkit::SwapChannelsRgba8InPlace(transposed.data, transposed.step, columnsSize,
                                           kExchangeRedBlue4);
      break;
    default:
      break;
  }

  // Float layouts leave the column image zero, so their bitmap pixels are all 0.
  TIppiImage columns(Rgb8);
  columns.Allocate(height, width);
  switch (layout) {
    case Gray8: {
      const std::uint8_t* const grayPlanes[3] = {transposed.data, transposed.data, transposed.data};
      imagingkit::CopyPlanarToRgb8(grayPlanes, transposed.step, columns.data, columns.step,
                                   columnsSize);
      break;
    }
    case Rgb8:
      imagingkit::CopyRgb8(transposed.data, transposed.step, columns.data, columns.step,
                           columnsSize);
      break;
    case Rgba8:
      imagingkit::CopyRgbaToRgb8(transposed.data, transposed.step, columns.data, columns.step,
                                 columnsSize);
      break;
    default:
      break;
  }
  // Bitmap element 0 of a column is the image's last memory row.
  imagingkit::MirrorRgb8InPlace(columns.data, columns.step, columnsSize,
                                imagingkit::MirrorAxisVertical);

  // The resize leaves every alpha byte 0; the copies below keep it.
  targetBitmap.Resize(width, height);
  targetBitmap.SetBitDepth(24);
  for (int x = 0; x < width; ++x) {
    imagingkit::CopyRgb8ToRgba(columns.Row(x), columns.step, ColumnBytes(targetBitmap, x),
                               columnStep, Size{height, 1});
  }
}
