// A plain, literal model of the compositor, written straight from the
// formulas with none of the engine's shortcuts: whole copies everywhere, a
// column-outer blend loop, per-pixel arithmetic. Tests run it beside the
// engine and compare every output byte.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FakeFrameHost.h"

namespace drelix::testing {

// Rgb8 pixels, memory row 0 first, no padding.
struct RefImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  static RefImage Black(int w, int h);
  std::uint8_t* At(int x, int row) {
    return pixels.data() + (static_cast<std::size_t>(row) * width + x) * 3;
  }
  const std::uint8_t* At(int x, int row) const {
    return pixels.data() + (static_cast<std::size_t>(row) * width + x) * 3;
  }
};

// The blend of one target with the running composite, column-outer, the
// formulas as written. singleProducts selects the form with the products
// rounded to float.
void ReferenceBlendZoomed(RefImage& target, const RefImage& accumulator, int frameWidth,
                          int frameHeight, float w, float z, float cx, float cy,
                          bool singleProducts, bool rowGuard);

struct ReferenceEngine {
  std::array<RefImage, 101> frameStore;
  RefImage accumulator;
  float trailWeight = 0, zoomFactor = 0, zoomCenterX = 0, zoomCenterY = 0;
  int trailCount = 0;
  float trailStep = 0;
  std::int8_t nextTrailStep = 0;
  std::array<int, 101> trailOffsets{};
  int currentFrame = 0, previousFrame = 0, frameCount = 0, frameWidth = 0, frameHeight = 0;

  void InitPlugin();
  void SetParameters(int width, int height, float intensity, float zoomIntensity,
                     float centerXFixed, float centerYFixed);
  int ProcessFrame(const HostFrame& in, HostFrame& out, FakeFrameHost& host, int current, int count);

 private:
  void Derive(float intensity, float zoomIntensity, float centerXFixed, float centerYFixed);
};

}  // namespace drelix::testing
