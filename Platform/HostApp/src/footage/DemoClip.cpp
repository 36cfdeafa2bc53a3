/*
 * Builds a synthetic demo clip, one frame at a time. Each frame is a dim gradient backdrop with
 * three moving shapes. Their positions depend only on the frame's fraction of the clip, so any
 * frame can be made alone and in any order. The sizes and frame count are checked before each
 * frame is built.
 */
#include "HostApp/DemoClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  std::uint8_t r, g, b;
};

void paintBackdrop(RgbaImage& frame) {
  for (int y = 0; y < frame.height; ++y) {
    // a dim vertical gradient, so the zoomed trail is visible against it
    const auto shade = static_cast<std::uint8_t>(16 + (24 * y) / frame.height);
    for (int x = 0; x < frame.width; ++x) {
      std::uint8_t* p = frame.pixel(x, y);
      p[0] = shade;
      p[1] = shade;
      p[2] = static_cast<std::uint8_t>(shade + 12);
      // The shapes leave alpha untouched, so every demo frame is fully opaque.
      p[3] = 255;
    }
  }
}

void paintDisc(RgbaImage& frame, double cx, double cy, double radius, Colour colour) {
  // The bounding box is clamped to the frame; a disc wholly outside gives x0 > x1 or y0 > y1, and
  // nothing is drawn.
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius)));
  const int x1 = std::min(frame.width - 1, static_cast<int>(std::ceil(cx + radius)));
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius)));
  const int y1 = std::min(frame.height - 1, static_cast<int>(std::ceil(cy + radius)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Tests each pixel's centre: a pixel is painted when its centre lies within the radius.
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      if (dx * dx + dy * dy > radius * radius) continue;
      std::uint8_t* p = frame.pixel(x, y);
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

void paintSquare(RgbaImage& frame, double cx, double cy, double half, Colour colour) {
  // The range is half open after rounding: cx 10 and half 2.5 give lround(7.5) = 8 and
  // lround(12.5) = 13, so columns 8 to 12, 5 pixels.
  const int x0 = std::max(0, static_cast<int>(std::lround(cx - half)));
  const int x1 = std::min(frame.width, static_cast<int>(std::lround(cx + half)));
  const int y0 = std::max(0, static_cast<int>(std::lround(cy - half)));
  const int y1 = std::min(frame.height, static_cast<int>(std::lround(cy + half)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t* p = frame.pixel(x, y);
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

}  // namespace

void checkDemoClip(int width, int height, int frameCount) {
  checkedImageBytes(width, height, 4);
  if (frameCount < 1 || frameCount > 100000) {
    throw HostError("the demo clip needs 1..100000 frames, not " + std::to_string(frameCount));
  }
}

RgbaImage makeDemoFrame(int width, int height, int index, int frameCount) {
  checkDemoClip(width, height, frameCount);
  const double w = width;
  const double h = height;
  const double unit = std::min(w, h);
  // t never reaches 1: with 4 frames it is 0, 0.25, 0.5 and 0.75. So at frame 0 the white disc
  // sits at 0.1 of the width and the square at the right of the centre.
  const double t = static_cast<double>(index) / frameCount;  // 0..1 over the clip
  RgbaImage frame(width, height);
  paintBackdrop(frame);
  // a white disc sweeping left to right on a wave
  paintDisc(frame, w * (0.1 + 0.8 * t), h * (0.5 + 0.3 * std::sin(2 * kPi * 2 * t)), unit * 0.09,
            Colour{250, 250, 240});
  // an orange square circling the centre
  paintSquare(frame, w * (0.5 + 0.3 * std::cos(2 * kPi * t)),
              h * (0.5 + 0.3 * std::sin(2 * kPi * t)), unit * 0.07, Colour{255, 140, 30});
  // a small cyan disc bouncing vertically near the right edge
  paintDisc(frame, w * 0.85, h * (0.15 + 0.7 * std::fabs(std::sin(2 * kPi * 1.5 * t))), unit * 0.05,
            Colour{40, 220, 230});
  return frame;
}

}  // namespace drelix::host
