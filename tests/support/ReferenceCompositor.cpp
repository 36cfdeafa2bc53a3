/*
 * Computes expected output by plain arithmetic, repeating single-precision rounding step by step.
 * ReferenceEngine holds a frame store of trailCount + 1 RGB images, an accumulator, and derived
 * weight, zoom and centre. ReferenceBlendZoomed mixes the accumulator, pulled toward the zoom
 * centre, into a target image. SetParameters must run before ProcessFrame, which refuses frames of
 * any other size. ProcessFrame either blends once onto the previous result for a consecutive
 * frame, or fetches the whole trail through the fake host and folds it from oldest to newest.
 */
#include "ReferenceCompositor.h"

#include <algorithm>
#include <cmath>

namespace drelix::testing {

RefImage RefImage::Black(int w, int h) {
  RefImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<std::size_t>(w) * h * 3, 0);
  return image;
}

namespace {
// f rounds a double to float precision, and trunc32 truncates toward zero.
float f(double v) { return static_cast<float>(v); }
int trunc32(double v) { return static_cast<int>(v); }

RefImage FromHost(const void* pixels, int rowBytes, int width, int height, int copyWidth,
                  int copyHeight) {
  RefImage image = RefImage::Black(width, height);
  for (int r = 0; r < copyHeight; ++r) {
    // The row offset is rounded down to a multiple of 4: with rowBytes 138, row 1 starts at 136.
    const auto* row = static_cast<const std::uint8_t*>(pixels) +
                      static_cast<std::int64_t>(r) * rowBytes / 4 * 4;
    for (int x = 0; x < copyWidth; ++x) {
      // Byte 0 of each host pixel is alpha and is dropped. Bytes 1 to 3 become red, green and
      // blue.
      image.At(x, r)[0] = row[x * 4 + 1];
      image.At(x, r)[1] = row[x * 4 + 2];
      image.At(x, r)[2] = row[x * 4 + 3];
    }
  }
  return image;
}
}  // namespace

void ReferenceBlendZoomed(RefImage& target, const RefImage& accumulator, int W, int H, float w,
                          float z, float cx, float cy, bool singleProducts, bool rowGuard) {
  const int Hg = accumulator.height;
  // u counts rows from the bottom, and the written row is H - 1 - u.
  for (int x = 0; x <= W - 1; ++x) {
    for (int u = 0; u <= H - 1; ++u) {
      // The sample column moves from x toward cx by the fraction z. With cx = 16 and z = 0.05, x =
      // 0 gives trunc(0.8) = 0 and x = 31 gives trunc(30.25) = 30.
      const int sx = trunc32(x + f(-f(x - static_cast<double>(cx)) * static_cast<double>(z)));
      const float oy = f(-f(u - ((H - static_cast<double>(cy)) - 1)) * static_cast<double>(z));
      const int sy = trunc32(u + static_cast<double>(oy));
      // Samples that fall outside the frame leave that target pixel unchanged.
      if (sx < 0 || sx > W - 1 || sy < 0 || sy > H - 1) continue;
      if (rowGuard && Hg < H) continue;
      // The accumulator row is counted from the top, which turns the bottom-up sample row back
      // into top-down storage.
      const int s = trunc32((Hg - u) - static_cast<double>(oy) - 1);
      if (s < 0 || s >= Hg || sx >= accumulator.width) continue;
      const std::uint8_t* g = accumulator.At(sx, s);
      std::uint8_t* t = target.At(x, H - 1 - u);
      for (int c = 0; c < 3; ++c) {
        double v;
        // With singleProducts set, each product is rounded to float before the two are added;
        // otherwise the sum stays in double. Either way the result is truncated, so 255.9 becomes
        // 255.
        if (singleProducts) {
          v = static_cast<double>(f((1 - static_cast<double>(w)) * g[c])) +
              static_cast<double>(f(static_cast<double>(w) * t[c]));
        } else {
          v = (1 - static_cast<double>(w)) * g[c] + static_cast<double>(w) * t[c];
        }
        t[c] = static_cast<std::uint8_t>(trunc32(v) & 0xFF);
      }
    }
  }
}

void ReferenceEngine::InitPlugin() {
  for (auto& slot : frameStore) slot = RefImage{};
  previousFrame = 0;
  currentFrame = 0;
}

void ReferenceEngine::Derive(float intensity, float zoomIntensity, float centerXFixed,
                             float centerYFixed) {
  // Dividing by 65536 turns the fixed-point centres into pixels: 16 * 65536 becomes 16.
  zoomCenterX = f(centerXFixed * 1.52587890625e-05);
  zoomCenterY = f(centerYFixed * 1.52587890625e-05);
  const float p = f(std::pow(static_cast<double>(intensity), 0.30000001192092896));
  // Intensity 1 gives p = 1 and a trail weight of 0.05. Zoom intensity 0.5 gives a zoom factor of
  // 0.05.
  trailWeight = f(1 - 0.95 * p);
  zoomFactor = f(zoomIntensity / 10.0);
}

void ReferenceEngine::SetParameters(int width, int height, float intensity, float zoomIntensity,
                                    float centerXFixed, float centerYFixed) {
  Derive(intensity, zoomIntensity, centerXFixed, centerYFixed);
  // The pending step applies to this call only and then goes back to -1.
  trailStep = static_cast<float>(nextTrailStep);
  nextTrailStep = -1;
  // trailCount is ln 256 / ln(1 / (1 - weight)), capped at 100. For weight 0.05 the ratio is about
  // 5.545 / 0.0513, roughly 108, so it is capped at 100.
  const float r = f(1 / (1 - static_cast<double>(trailWeight)));
  const float a = f(std::log(256.0));
  const float b = f(std::log(static_cast<double>(r)));
  double ratio = static_cast<double>(a) / b;
  if (ratio > 100) ratio = 100;
  trailCount = trunc32(ratio);
  for (int i = 0; i <= trailCount; ++i) frameStore[i] = RefImage::Black(width, height);
  // The accumulator is cleared only while currentFrame is still 0, that is, before any frame is
  // processed.
  if (currentFrame == 0) accumulator = RefImage::Black(width, height);
  frameHeight = height;
  frameWidth = width;
}

int ReferenceEngine::ProcessFrame(const HostFrame& in, HostFrame& out, FakeFrameHost& host, int current,
                                  int count) {
  if (in.width != frameWidth || in.height != frameHeight) return -1;
  const RefImage inputImage =
      FromHost(in.bytes.data(), in.rowBytes, frameWidth, frameHeight, frameWidth, frameHeight);
  currentFrame = current;
  frameCount = count;
  // With a step of -1 the offsets are 0, -1, ..., -trailCount.
  for (int k = 0; k <= trailCount; ++k) trailOffsets[k] = trunc32(k * static_cast<double>(trailStep));

  int width = 0, height = 0, rowBytes = 0;
  void* pixels = nullptr;
  void* handle = nullptr;
  // An offset-0 fetch and release happens on every frame before either branch; a failed fetch gets
  // no release.
  if (FakeFrameHost::GetSourceFrame(&host, 0, &width, &height, &rowBytes, &pixels, &handle) != -1) {
    FakeFrameHost::ReleaseSourceFrame(&host, handle);
  }

  frameStore[0] = inputImage;
  if (currentFrame == 1) accumulator = inputImage;

  // The cheap path applies only when no step is pending and this frame directly follows the
  // previous one.
  if (trailStep == -1 && currentFrame == previousFrame + 1) {
    ReferenceBlendZoomed(frameStore[0], accumulator, frameWidth, frameHeight, trailWeight,
                         zoomFactor, zoomCenterX, zoomCenterY, true, false);
  } else {
    for (int k = 1; k <= trailCount; ++k) {
      // Clamping keeps the fetched frame within 0 to frameCount - 1. For example, at frame 3 an
      // offset of -5 becomes -3.
      const int offset =
          std::max(-currentFrame, std::min(trailOffsets[k], frameCount - currentFrame - 1));
      width = frameWidth;
      height = frameHeight;
      pixels = nullptr;
      if (FakeFrameHost::GetSourceFrame(&host, offset, &width, &height, &rowBytes, &pixels, &handle) ==
          -1) {
        // A failed fetch keeps the store entry that SetParameters blackened and issues no release.
        continue;
      }
      // Null pixels keep the entry unchanged. A smaller reported size copies only that part and
      // leaves the rest black.
      if (pixels != nullptr) {
        frameStore[k] = FromHost(pixels, rowBytes, frameWidth, frameHeight,
                                 std::clamp(width, 0, frameWidth), std::clamp(height, 0, frameHeight));
      }
      FakeFrameHost::ReleaseSourceFrame(&host, handle);
    }
    // Blending runs from the oldest entry to the newest, each with the parameters fetched for its
    // own offset, and each result becomes the accumulator for the next.
    for (int k = trailCount; k >= 0; --k) {
      float i = 0, z = 0, cx = 0, cy = 0;
      FakeFrameHost::GetFrameParameters(&host, -k, &i, &z, &cx, &cy);
      Derive(i, z, cx, cy);
      ReferenceBlendZoomed(frameStore[k], accumulator, frameWidth, frameHeight, trailWeight,
                           zoomFactor, zoomCenterX, zoomCenterY, false, true);
      accumulator = frameStore[k];
    }
    frameStore[0] = accumulator;
    // A step of 0 adds trailCount + 1 further blends of the result onto itself.
    if (trailStep == 0) {
      for (int repetition = 0; repetition < trailCount + 1; ++repetition) {
        ReferenceBlendZoomed(frameStore[0], accumulator, frameWidth, frameHeight, trailWeight,
                             zoomFactor, zoomCenterX, zoomCenterY, false, false);
        accumulator = frameStore[0];
      }
    }
  }
  accumulator = frameStore[0];

  for (int r = 0; r < frameHeight; ++r) {
    // Output rows use the same rounding of the row offset. Alpha is always 255, and pixels beyond
    // the stored image are written as black.
    auto* row = out.bytes.data() + static_cast<std::int64_t>(r) * out.rowBytes / 4 * 4;
    for (int x = 0; x < frameWidth; ++x) {
      const bool held = r < frameStore[0].height && x < frameStore[0].width;
      row[x * 4] = 255;
      for (int c = 0; c < 3; ++c) row[x * 4 + 1 + c] = held ? frameStore[0].At(x, r)[c] : 0;
    }
  }
  // Recording the frame lets the next call with frame + 1 take the cheap path.
  previousFrame = currentFrame;
  return 0;
}

}  // namespace drelix::testing
