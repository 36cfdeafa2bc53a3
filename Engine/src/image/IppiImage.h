// The engine's one image type: an owned, zero-filled pixel buffer with its
// size, row stride and pixel layout.
#pragma once

#include <cstdint>

#include "BitmapKit/Bitmap.h"

enum ImageLayout : std::int32_t {
  Gray8 = 0,
  Rgb8 = 1,
  Rgba8 = 2,
  Gray32f = 3,
  Rgb32f = 4,
  Rgba32f = 5,
};

struct ImageSize {
  std::int32_t width;
  std::int32_t height;
};

// Bytes one pixel takes in the row stride; 1 for a code outside 0..5.
int BytesPerPixel(std::int32_t layout);

// Row stride in bytes for a width in a layout: every row carries 28 to 31
// spare pixels. -1 when the stride does not fit a signed 32-bit int.
std::int64_t RowStride(std::int32_t width, std::int32_t layout);

class TIppiImage {
 public:
  explicit TIppiImage(int layout);
  virtual ~TIppiImage();

  TIppiImage(const TIppiImage&) = delete;
  TIppiImage& operator=(const TIppiImage&) = delete;
  // Moving hands the buffer over; the moved-from image is left empty.
  TIppiImage(TIppiImage&& other) noexcept;

  // Virtual operations, in slot order.
  virtual void LoadFromBitmap(const bitmapkit::Bitmap& sourceBitmap);
  virtual void SaveToBitmap(bitmapkit::Bitmap& targetBitmap) const;
  virtual int Resize(TIppiImage* dst, double factor, int unused, int interpolation) const;
  virtual int Rotate(TIppiImage* dst, double angle) const;
  virtual int RotateAround(TIppiImage* dst, double angle, double centerX, double centerY) const;
  virtual void CopyRegion(TIppiImage* dst, int x0, int y0, int x1, int y1, bool keepDst) const;
  virtual void CopyRegionReplicate(TIppiImage* dst, int x0, int y0, int x1, int y1,
                                   bool keepDst) const;

  // A new zero-filled buffer of width x height in the current layout (alpha
  // 255 for Rgba8). A negative size, a buffer over 2^31 - 1 bytes or memory
  // that cannot be had throws (std::length_error or std::bad_alloc) and
  // leaves the image as it was.
  void Allocate(int width, int height);
  void FreeData();

  // Exchanges buffer, size, stride and layout with other: the one way a
  // buffer changes hands, so that no image is ever left with a buffer whose
  // fields describe another. bitmap and truncateOnResize stay with each image.
  void SwapBuffers(TIppiImage& other) noexcept;

  // Whole copy of src: layout, size, stride and pixels. A buffer whose size
  // does not change is reused.
  void Assign(const TIppiImage& src);

  bitmapkit::Bitmap bitmap;
  std::uint8_t* data = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  ImageSize roiSize{0, 0};
  std::int32_t step = 0;
  std::int32_t layout;
  bool truncateOnResize = true;

  // Memory row r of the buffer; the caller keeps r within 0..height-1.
  std::uint8_t* Row(int r) { return data + static_cast<std::ptrdiff_t>(r) * step; }
  const std::uint8_t* Row(int r) const { return data + static_cast<std::ptrdiff_t>(r) * step; }

  // Bytes of the buffer: step x height.
  std::size_t BufferSize() const {
    return static_cast<std::size_t>(step) * static_cast<std::size_t>(height);
  }

 private:
  enum class BorderMode { Constant, Replicate };
  void CopyRegionWith(BorderMode mode, TIppiImage* dst, int x0, int y0, int x1, int y1,
                      bool keepDst) const;
};
