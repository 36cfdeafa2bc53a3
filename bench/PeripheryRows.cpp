// The image operations' rows: resize by every code, rotation, transpose,
// mirror and channel swap on a 1080p frame, and, when built with OpenCV, the
// like-for-like OpenCV operation beside each on the same buffers.
//
// Resize and rotation are timed as the kit call TIppiImage::Resize / Rotate
// make, into a destination the engine image sized and zero-filled once: the
// engine image maps a fresh buffer per call, and timing that would time page
// faults rather than the resampling. Before the timing starts, the kit call's
// output is checked against the engine image's own call.
#include "EffectRows.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ImagingKit/ChannelSwap.h"
#include "ImagingKit/Mirror.h"
#include "ImagingKit/Resize.h"
#include "ImagingKit/Rotate.h"
#include "ImagingKit/Transpose.h"
#include "IppiImage.h"

#ifdef DRELIX_BENCH_PEERS
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace drelix::bench {

namespace {

// Every row works on one 1920 x 1080 frame; OurTranspose's destination swaps the two to 1080 wide
// by 1920 high.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kRotateAngle = 30.0;
// Both flags go to the kit rotation only; the engine image's Rotate is called without a code, and
// the check in OurRotate fails the row if the two outputs differ.
constexpr int kRotateCode = imagingkit::RotateSmoothEdge | imagingkit::InterpolationLinear;

// A frame of noise: the worst case for nothing, the typical case for no
// shortcut either.
std::unique_ptr<TIppiImage> NoiseImage(int layout, std::uint32_t seed) {
  auto image = std::make_unique<TIppiImage>(layout);
  image->Allocate(kWidth, kHeight);
  std::uint32_t x = seed;
  // Each row holds kWidth * 3 values, three channels per pixel; for Rgb32f each value is a 4-byte
  // float, so the pixels fill 23040 bytes of the row.
  for (int r = 0; r < kHeight; ++r) {
    std::uint8_t* row = image->Row(r);
    if (layout == Rgb32f) {
      for (int v = 0; v < kWidth * 3; ++v) {
        // One step of a 32-bit linear congruential generator; unsigned overflow wraps modulo 2^32,
        // so the same seed always yields the same frame.
        x = x * 1664525u + 1013904223u;
        // The top 24 bits scaled by 2^-24 give a float in [0, 1): x >> 8 of 8388608 gives 0.5.
        const float value = static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
        std::memcpy(row + static_cast<std::ptrdiff_t>(v) * 4, &value, sizeof value);
      }
    } else {
      for (int v = 0; v < kWidth * 3; ++v) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a power-of-two-modulus generator cycle
        // with short periods.
        row[v] = static_cast<std::uint8_t>(x >> 24);
      }
    }
  }
  return image;
}

// Rows are compared only over width times bytes per pixel, so any padding between a row's last
// pixel and the next row's start is ignored.
bool SamePixels(const TIppiImage& a, const TIppiImage& b) {
  if (a.width != b.width || a.height != b.height || a.layout != b.layout) return false;
  const auto rowBytes = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(BytesPerPixel(a.layout));
  for (int r = 0; r < a.height; ++r) {
    if (std::memcmp(a.Row(r), b.Row(r), rowBytes) != 0) return false;
  }
  return true;
}

struct ResizeCase {
  const char* codeName;
  int code;
#ifdef DRELIX_BENCH_PEERS
  int peerCode;
#endif
};

struct ResizeScale {
  const char* name;
  double factor;
};

const char* LayoutName(int layout) { return layout == Rgb32f ? "Rgb32f" : "Rgb8"; }

using KitResize = imagingkit::Status (*)(const std::uint8_t*, imagingkit::Size, int,
                                         imagingkit::Rect, std::uint8_t*, int, imagingkit::Size,
                                         double, double, int);

KitResize KitResizeFor(int layout) {
  return layout == Rgb32f ? imagingkit::ResizeRgb32f : imagingkit::ResizeRgb8;
}

// The destination the engine image builds for a resize: its size follows
// truncateOnResize, so the peer's destination is sized from it too.
std::unique_ptr<TIppiImage> ResizedByEngine(const TIppiImage& src, double factor, int code,
                                            int* status) {
  // dst is left unallocated; the engine image's Resize sizes and fills it, and the width and
  // height it chooses become the size of every destination in OurResize and PeerResize.
  auto dst = std::make_unique<TIppiImage>(src.layout);
  *status = src.Resize(dst.get(), factor, 0, code);
  return dst;
}

void OurResize(benchmark::State& state, int layout, double factor, int code) {
  const auto src = NoiseImage(layout, 7);
  int status = 0;
  const auto expected = ResizedByEngine(*src, factor, code, &status);
  if (status != imagingkit::StatusOk) {
    state.SkipWithError("FAIL: the engine image refused the resize");
    return;
  }
  TIppiImage dst(layout);
  dst.Allocate(expected->width, expected->height);
  const KitResize resize = KitResizeFor(layout);
  // The source rectangle is the whole frame and the same factor goes in for both axes, so scaling
  // keeps the aspect ratio.
  auto call = [&] {
    return resize(src->data, imagingkit::Size{src->roiSize.width, src->roiSize.height}, src->step,
                  imagingkit::Rect{0, 0, src->width, src->height}, dst.data, dst.step,
                  imagingkit::Size{dst.roiSize.width, dst.roiSize.height}, factor, factor, code);
  };
  // The call runs once untimed: a nonzero status or any differing byte skips the row with an
  // error, which SummaryTable then shows as FAIL.
  if (call() != imagingkit::StatusOk || !SamePixels(dst, *expected)) {
    state.SkipWithError("FAIL: output differs from the engine image's resize");
    return;
  }
  // DoNotOptimize keeps the returned status, and so the call, from being dropped; ClobberMemory
  // makes the writes into dst count as observed on each iteration.
  for (auto _ : state) {
    benchmark::DoNotOptimize(call());
    benchmark::ClobberMemory();
  }
}

void OurRotate(benchmark::State& state) {
  const auto src = NoiseImage(Rgb8, 11);
  // Rotate fills expected itself; dst below is given the source's own size, and SamePixels fails
  // the row if the engine image chose another.
  TIppiImage expected(Rgb8);
  if (src->Rotate(&expected, kRotateAngle) != imagingkit::StatusOk) {
    state.SkipWithError("FAIL: the engine image refused the rotation");
    return;
  }
  TIppiImage dst(Rgb8);
  dst.Allocate(src->width, src->height);
  const imagingkit::Rect whole{0, 0, src->width, src->height};
  // The whole frame is both source and destination rectangle, and the centre is the integer half
  // of the size, 960 by 540, which PeerRotate reuses.
  auto call = [&] {
    return imagingkit::RotateCenterRgb8(
        src->data, imagingkit::Size{src->roiSize.width, src->roiSize.height}, src->step, whole,
        dst.data, dst.step, whole, kRotateAngle, src->width / 2, src->height / 2, kRotateCode);
  };
  if (call() != imagingkit::StatusOk || !SamePixels(dst, expected)) {
    state.SkipWithError("FAIL: output differs from the engine image's rotation");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(call());
    benchmark::ClobberMemory();
  }
}

void OurTranspose(benchmark::State& state) {
  const auto src = NoiseImage(Rgb8, 13);
  TIppiImage dst(Rgb8);
  // Allocate takes width first, so this is 1080 wide by 1920 high; the transpose is timed without
  // a check against the engine image.
  dst.Allocate(kHeight, kWidth);
  for (auto _ : state) {
    benchmark::DoNotOptimize(imagingkit::TransposeRgb8(src->data, src->step, dst.data, dst.step,
                                                       imagingkit::Size{kWidth, kHeight}));
    benchmark::ClobberMemory();
  }
}

void OurMirror(benchmark::State& state, imagingkit::MirrorAxis axis) {
  const auto image = NoiseImage(Rgb8, 17);
  // The mirror works in place on one image, so each iteration flips the previous result; the
  // content alternates but every pass does the same work.
  for (auto _ : state) {
    benchmark::DoNotOptimize(imagingkit::MirrorRgb8InPlace(image->data, image->step,
                                                           imagingkit::Size{kWidth, kHeight}, axis));
    benchmark::ClobberMemory();
  }
}

void OurChannelSwap(benchmark::State& state) {
  const auto src = NoiseImage(Rgb8, 19);
  TIppiImage dst(Rgb8);
  dst.Allocate(kWidth, kHeight);
  // {2, 1, 0} reverses the three channels, swapping the first and third whichever way the order is
  // read.
  static constexpr int kOrder[3] = {2, 1, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(imagingkit::SwapChannelsRgb8(src->data, src->step, dst.data, dst.step,
                                                          imagingkit::Size{kWidth, kHeight}, kOrder));
    benchmark::ClobberMemory();
  }
}

#ifdef DRELIX_BENCH_PEERS

// The engine image's buffer seen as an OpenCV matrix: same bytes, same stride.
cv::Mat View(TIppiImage& image) {
  // The OpenCV constructor that takes a data pointer wraps that memory without copying, so writes
  // through the view land in the engine image's buffer; passing step keeps any row padding.
  const int type = image.layout == Rgb32f ? CV_32FC3 : CV_8UC3;
  return cv::Mat(image.height, image.width, type, image.data, static_cast<std::size_t>(image.step));
}

void PeerResize(benchmark::State& state, int layout, double factor, int code, int peerCode) {
  cv::setNumThreads(1);
  const auto src = NoiseImage(layout, 7);
  int status = 0;
  // Only the size of the engine image's result is used here; its pixels are not compared with
  // OpenCV's.
  const auto sized = ResizedByEngine(*src, factor, code, &status);
  TIppiImage dst(layout);
  dst.Allocate(sized->width, sized->height);
  const cv::Mat in = View(*src);
  cv::Mat out = View(dst);
  const cv::Size outSize(dst.width, dst.height);
  for (auto _ : state) {
    // cv::resize reuses out's buffer only when its size and type already match; otherwise it
    // allocates its own, which the check after the loop reports.
    cv::resize(in, out, outSize, 0, 0, peerCode);
    benchmark::ClobberMemory();
  }
  if (out.data != dst.data) state.SkipWithError("FAIL: OpenCV wrote a buffer of its own");
}

void PeerRotate(benchmark::State& state) {
  cv::setNumThreads(1);
  const auto src = NoiseImage(Rgb8, 11);
  TIppiImage dst(Rgb8);
  dst.Allocate(src->width, src->height);
  const cv::Mat in = View(*src);
  cv::Mat out = View(dst);
  // The same 30 degrees about the same integer centre, cast to float, with no scaling; warpAffine
  // below uses linear interpolation and a zero constant border.
  const cv::Mat turn = cv::getRotationMatrix2D(
      cv::Point2f(static_cast<float>(src->width / 2), static_cast<float>(src->height / 2)),
      kRotateAngle, 1.0);
  for (auto _ : state) {
    cv::warpAffine(in, out, turn, in.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
    benchmark::ClobberMemory();
  }
}

void PeerTranspose(benchmark::State& state) {
  cv::setNumThreads(1);
  const auto src = NoiseImage(Rgb8, 13);
  TIppiImage dst(Rgb8);
  dst.Allocate(kHeight, kWidth);
  const cv::Mat in = View(*src);
  cv::Mat out = View(dst);
  for (auto _ : state) {
    cv::transpose(in, out);
    benchmark::ClobberMemory();
  }
}

// flipCode follows OpenCV: 1 flips about the vertical axis, 0 about the horizontal, matching the
// two mirror rows registered below.
void PeerMirror(benchmark::State& state, int flipCode) {
  cv::setNumThreads(1);
  const auto image = NoiseImage(Rgb8, 17);
  cv::Mat view = View(*image);
  for (auto _ : state) {
    cv::flip(view, view, flipCode);
    benchmark::ClobberMemory();
  }
}

void PeerChannelSwap(benchmark::State& state) {
  cv::setNumThreads(1);
  const auto src = NoiseImage(Rgb8, 19);
  TIppiImage dst(Rgb8);
  dst.Allocate(kWidth, kHeight);
  const cv::Mat in = View(*src);
  cv::Mat out = View(dst);
  for (auto _ : state) {
    cv::cvtColor(in, out, cv::COLOR_RGB2BGR);
    benchmark::ClobberMemory();
  }
}

#endif

// A template so plain functions and capturing lambdas register alike; UseRealTime reports wall
// time, here in milliseconds.
template <class Fn>
void Register(const std::string& name, Fn fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

void RegisterPeripheryRows() {
#ifdef DRELIX_BENCH_PEERS
  // One thread on both sides: the kit has none.
  cv::setNumThreads(1);
  // Each case pairs a kit interpolation with the OpenCV flag timed beside it; super sampling is
  // set against area averaging and Lanczos against OpenCV's four-lobe variant.
  const ResizeCase kCases[] = {
      {"nearest", imagingkit::InterpolationNearest, cv::INTER_NEAREST},
      {"linear", imagingkit::InterpolationLinear, cv::INTER_LINEAR},
      {"cubic", imagingkit::InterpolationCubic, cv::INTER_CUBIC},
      {"super", imagingkit::InterpolationSuper, cv::INTER_AREA},
      {"lanczos", imagingkit::InterpolationLanczos, cv::INTER_LANCZOS4},
  };
#else
  const ResizeCase kCases[] = {
      {"nearest", imagingkit::InterpolationNearest},
      {"linear", imagingkit::InterpolationLinear},
      {"cubic", imagingkit::InterpolationCubic},
      {"super", imagingkit::InterpolationSuper},
      {"lanczos", imagingkit::InterpolationLanczos},
  };
#endif
  const ResizeScale kScales[] = {{"2x", 2.0}, {"0.5x", 0.5}};
  // Rows register with layout outermost, then scale, then code: 9 per layout, since super is
  // dropped at 2x, so 18 kit rows and, in peer builds, 18 peer rows.
  for (const int layout : {Rgb8, Rgb32f}) {
    for (const ResizeScale& scale : kScales) {
      for (const ResizeCase& c : kCases) {
        // Super-sampling only averages areas, so it only shrinks.
        if (c.code == imagingkit::InterpolationSuper && scale.factor > 1.0) continue;
        // Kit and peer rows share this name after their prefixes; SummaryTable pairs them by
        // swapping "periphery:" for "peer:", so the two must stay identical.
        const std::string name = std::string("resize ") + c.codeName + " " + scale.name + " " +
                                 LayoutName(layout);
        // Copied into locals that the [=] lambda captures by value, so each registered row keeps
        // its own layout, factor and code.
        const double factor = scale.factor;
        const int code = c.code;
        Register("periphery:" + name,
                 [=](benchmark::State& state) { OurResize(state, layout, factor, code); });
#ifdef DRELIX_BENCH_PEERS
        const int peerCode = c.peerCode;
        Register("peer:" + name, [=](benchmark::State& state) {
          PeerResize(state, layout, factor, code, peerCode);
        });
#endif
      }
    }
  }

  Register("periphery:rotate 30 degrees Rgb8", OurRotate);
  Register("periphery:transpose Rgb8", OurTranspose);
  Register("periphery:mirror about vertical axis Rgb8",
           [](benchmark::State& state) { OurMirror(state, imagingkit::MirrorAxisVertical); });
  Register("periphery:mirror about horizontal axis Rgb8",
           [](benchmark::State& state) { OurMirror(state, imagingkit::MirrorAxisHorizontal); });
  Register("periphery:channel swap Rgb8", OurChannelSwap);
#ifdef DRELIX_BENCH_PEERS
  Register("peer:rotate 30 degrees Rgb8", PeerRotate);
  Register("peer:transpose Rgb8", PeerTranspose);
  Register("peer:mirror about vertical axis Rgb8",
           [](benchmark::State& state) { PeerMirror(state, 1); });
  Register("peer:mirror about horizontal axis Rgb8",
           [](benchmark::State& state) { PeerMirror(state, 0); });
  Register("peer:channel swap Rgb8", PeerChannelSwap);
#endif
}

}  // namespace drelix::bench
