#pragma once

#include "HostApp/RgbaImage.h"

namespace drelix::host {

constexpr int kDemoWidth = 320;
constexpr int kDemoHeight = 180;
constexpr int kDemoFrames = 90;  // three seconds at 30 frames per second

// The built-in clip used when no input is given: opaque frames of a few
// shapes moving over a dark backdrop, fast enough that the trail shows.
// The same arguments always give the same pixels.

// Refuses a size outside 1..kMaxImageSide or a frame count outside 1..100000.
void checkDemoClip(int width, int height, int frameCount);

// Frame `index` of a clip of `frameCount` frames.
RgbaImage makeDemoFrame(int width, int height, int index, int frameCount);

}  // namespace drelix::host
