// Scripts the engine image's operations (allocation, whole and region copies,
// resize, rotation and bitmap exchange) on a few images of any layout code,
// with arbitrary coordinates, factors, angles and centres. Sizes stay small:
// an operation whose result would be large but still allowed is skipped,
// while one the image must refuse (std::length_error, std::bad_alloc) runs.
//
// Checked besides memory safety: an image with a buffer keeps the stride its
// width and layout give and zero row tails, which no operation may write.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "BitmapKit/Bitmap.h"
#include "HostileValues.h"
#include "IppiImage.h"
#include "ScriptReader.h"

namespace {

using drelix::fuzz::ScriptReader;

constexpr int kImages = 3;
constexpr int kMaxSide = 48;
constexpr int kMaxCalls = 24;
// Larger results are skipped unless the image must refuse them.
constexpr double kMaxBufferBytes = 1 << 20;

[[noreturn]] void Fail() { std::abort(); }

std::int32_t ScriptedLayout(ScriptReader& in) {
  static const std::int32_t kOdd[] = {6, 9, -1, INT32_MIN, INT32_MAX, 255};
  const std::uint8_t choice = in.Byte();
  if (choice < 224) return choice % 6;
  return kOdd[choice % (sizeof kOdd / sizeof kOdd[0])];
}

std::int32_t ScriptedSide(ScriptReader& in) {
  static const std::int32_t kHostile[] = {-1, INT32_MIN, INT32_MAX, 1 << 30, 46341, 1 << 24};
  const std::uint8_t choice = in.Byte();
  if (choice < 240) return choice % (kMaxSide + 1);
  return kHostile[choice % (sizeof kHostile / sizeof kHostile[0])];
}

// Region coordinates: around the image, or at the int extremes.
std::int32_t ScriptedCoordinate(ScriptReader& in) {
  static const std::int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1,
                                           -65536, 65536, INT32_MAX / 2, INT32_MIN / 2};
  const std::uint8_t choice = in.Byte();
  if (choice < 224) return static_cast<std::int32_t>(choice % 120) - 60;
  return kExtremes[choice % (sizeof kExtremes / sizeof kExtremes[0])];
}

// What an allocation of width x height in a layout would take: 0 when it
// is small enough to run, -1 when the image must refuse it, 1 otherwise.
int AllocationVerdict(double width, double height, std::int32_t layout) {
  if (!(width >= 0 && height >= 0)) return -1;
  if (width > INT_MAX || height > INT_MAX) return -1;
  const double bytesPerPixel = BytesPerPixel(layout);
  // The stride carries 28 to 31 spare pixels; sizes may round up by one.
  const double most = (width + 33) * bytesPerPixel * (height + 1);
  const double least = (std::max(width - 1, 0.0) + 28) * bytesPerPixel * std::max(height - 1, 0.0);
  if (most <= kMaxBufferBytes) return 0;
  if (least > INT_MAX) return -1;
  return 1;
}

void FillPixels(TIppiImage& image, std::uint8_t seed) {
  if (image.data == nullptr) return;
  const std::int64_t rowBytes = static_cast<std::int64_t>(image.width) * BytesPerPixel(image.layout);
  std::uint32_t state = 0x2545F491u ^ seed;
  for (int r = 0; r < image.height; ++r) {
    std::uint8_t* row = image.Row(r);
    for (std::int64_t i = 0; i < rowBytes; ++i) {
      state = state * 1664525u + 1013904223u;
      row[i] = static_cast<std::uint8_t>(state >> 24);
    }
  }
}

void CheckInvariants(const TIppiImage& image) {
  if (image.data == nullptr) return;
  if (image.width < 0 || image.height < 0) Fail();
  if (image.step != RowStride(image.width, image.layout)) Fail();
  if (image.roiSize.width != image.width || image.roiSize.height != image.height) Fail();
  const std::int64_t used = static_cast<std::int64_t>(image.width) * BytesPerPixel(image.layout);
  for (int r = 0; r < image.height; ++r) {
    const std::uint8_t* row = image.Row(r);
    for (std::int64_t i = used; i < image.step; ++i) {
      if (row[i] != 0) Fail();
    }
  }
}

void ScriptedBitmap(ScriptReader& in, bitmapkit::Bitmap& bitmap) {
  static const int kDepths[] = {1, 4, 8, 16, 24, 32, 0, 7, -1};
  const int width = in.Flag() ? static_cast<int>(in.Byte() % (kMaxSide + 1)) : -in.Byte();
  const int height = in.Flag() ? static_cast<int>(in.Byte() % (kMaxSide + 1)) : -in.Byte();
  bitmap.Resize(width, height);
  bitmap.SetBitDepth(in.From(kDepths));
  std::uint32_t state = in.Byte();
  for (int x = 0; x < bitmap.Width(); ++x) {
    bitmapkit::Pixel* column = bitmap.Column(x);
    for (int y = 0; y < bitmap.Height(); ++y) {
      state = state * 1664525u + 1013904223u;
      column[y] = bitmapkit::Pixel{static_cast<std::uint8_t>(state >> 24),
                                   static_cast<std::uint8_t>(state >> 16),
                                   static_cast<std::uint8_t>(state >> 8),
                                   static_cast<std::uint8_t>(state)};
    }
  }
}

struct Workbench {
  std::unique_ptr<TIppiImage> images[kImages];
  bitmapkit::Bitmap bitmap;

  TIppiImage& Image(ScriptReader& in) { return *images[in.Pick(kImages)]; }
  // Another image, the same one, or none at all.
  TIppiImage* Destination(ScriptReader& in, TIppiImage& source) {
    const std::uint8_t choice = in.Byte() % 8;
    if (choice == 6) return &source;
    if (choice == 7) return nullptr;
    return images[choice % kImages].get();
  }
};

void RegionCopy(ScriptReader& in, Workbench& bench, bool replicate) {
  TIppiImage& source = bench.Image(in);
  TIppiImage* destination = bench.Destination(in, source);
  const std::int32_t x0 = ScriptedCoordinate(in);
  const std::int32_t y0 = ScriptedCoordinate(in);
  const std::int32_t x1 = ScriptedCoordinate(in);
  const std::int32_t y1 = ScriptedCoordinate(in);
  const bool keepDst = in.Flag();
  if (!keepDst && x1 >= x0 && y1 >= y0) {
    const double width = static_cast<double>(x1) - x0 + 1;
    const double height = static_cast<double>(y1) - y0 + 1;
    if (AllocationVerdict(width, height, source.layout) > 0) return;
  }
  if (replicate) {
    source.CopyRegionReplicate(destination, x0, y0, x1, y1, keepDst);
  } else {
    source.CopyRegion(destination, x0, y0, x1, y1, keepDst);
  }
}

void Resize(ScriptReader& in, Workbench& bench) {
  // The kit's codes, codes it refuses, and the rotations' smooth-edge linear code.
  static const int kInterpolations[] = {1, 2, 4, 8, 16, 0, 3, -1, INT32_MIN | 2, INT32_MIN, 17};
  TIppiImage& source = bench.Image(in);
  TIppiImage* destination = bench.Destination(in, source);
  const double factor = drelix::fuzz::HostileDouble(in);
  const int interpolation = in.Flag() ? in.From(kInterpolations) : in.I32();
  if (AllocationVerdict(factor * source.width, factor * source.height, source.layout) > 0) return;
  source.Resize(destination, factor, in.I32(), interpolation);
}

void Rotate(ScriptReader& in, Workbench& bench, bool aroundPoint) {
  TIppiImage& source = bench.Image(in);
  TIppiImage* destination = bench.Destination(in, source);
  const double angle = drelix::fuzz::HostileDouble(in);
  if (aroundPoint) {
    const double centerX = drelix::fuzz::HostileDouble(in);
    const double centerY = drelix::fuzz::HostileDouble(in);
    source.RotateAround(destination, angle, centerX, centerY);
  } else {
    source.Rotate(destination, angle);
  }
}

void RunOne(ScriptReader& in, Workbench& bench) {
  switch (in.Pick(14)) {
    case 0: {
      TIppiImage& image = bench.Image(in);
      const std::int32_t width = ScriptedSide(in);
      const std::int32_t height = ScriptedSide(in);
      if (AllocationVerdict(width, height, image.layout) > 0) return;
      image.Allocate(width, height);
      break;
    }
    case 1: {
      // A fresh image of any layout code takes the slot.
      bench.images[in.Pick(kImages)] = std::make_unique<TIppiImage>(ScriptedLayout(in));
      break;
    }
    case 2: FillPixels(bench.Image(in), in.Byte()); break;
    case 3: RegionCopy(in, bench, false); break;
    case 4: RegionCopy(in, bench, true); break;
    case 5: {
      TIppiImage& destination = bench.Image(in);
      destination.Assign(bench.Image(in));
      break;
    }
    case 6: Resize(in, bench); break;
    case 7: Rotate(in, bench, false); break;
    case 8: Rotate(in, bench, true); break;
    case 9: ScriptedBitmap(in, bench.bitmap); break;
    case 10: bench.Image(in).LoadFromBitmap(bench.bitmap); break;
    case 11: bench.Image(in).SaveToBitmap(bench.bitmap); break;
    case 12: bench.Image(in).FreeData(); break;
    default: bench.Image(in).truncateOnResize = in.Flag(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  ScriptReader in(data, size);
  Workbench bench;
  for (auto& image : bench.images) image = std::make_unique<TIppiImage>(ScriptedLayout(in));

  for (int call = 0; call < kMaxCalls && !in.Empty(); ++call) {
    try {
      RunOne(in, bench);
    } catch (const std::length_error&) {
      // refused: a size no image can hold
    } catch (const std::bad_alloc&) {
      // refused: memory that cannot be had
    }
    for (const auto& image : bench.images) CheckInvariants(*image);
  }
  return 0;
}
