#pragma once

#include <vector>

#include "HostApp/RgbaImage.h"

namespace drelix::host {

constexpr int kDemoWidth = 320;
constexpr int kDemoHeight = 180;
constexpr int kDemoFrames = 90;  // three seconds at 30 frames per second

// The built-in clip used when no input is given: opaque frames of a few
// shapes moving over a dark backdrop, fast enough that the trail shows.
// The same arguments always give the same pixels.
std::vector<RgbaImage> makeDemoClip(int width, int height, int frameCount);

}  // namespace drelix::host
