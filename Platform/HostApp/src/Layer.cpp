/*
 * Holds one layer's frames as PixelWorlds, converted once from RGBA images, and hands them out by
 * frame index.
 */
#include "HostApp/Layer.h"

#include "HostApp/HostError.h"

namespace drelix::host {

// Every frame must match frame 0's size, and paddingPixels is passed on as each world's row
// padding. The images are taken by value, so each one can be released as soon as its world is
// made.
Layer::Layer(std::string name, std::vector<RgbaImage> frames, int paddingPixels)
    : name_(std::move(name)) {
  if (frames.empty()) throw HostError("layer '" + name_ + "' has no frames");
  width_ = frames.front().width;
  height_ = frames.front().height;
  frames_.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].width != width_ || frames[i].height != height_) {
      throw HostError("layer '" + name_ + "': frame " + std::to_string(i) + " is " +
                      std::to_string(frames[i].width) + " x " + std::to_string(frames[i].height) +
                      ", frame 0 is " + std::to_string(width_) + " x " + std::to_string(height_));
    }
    PixelWorld world(width_, height_, paddingPixels);
    fillWorld(world, frames[i]);
    frames_.push_back(std::move(world));
    frames[i] = RgbaImage();  // keep at most one extra copy alive
  }
}

// An index before 0 or past the last frame gives nullptr rather than being clamped to the nearest
// frame.
const PixelWorld* Layer::frame(std::int64_t index) const {
  if (index < 0 || index >= static_cast<std::int64_t>(frames_.size())) return nullptr;
  return &frames_[static_cast<std::size_t>(index)];
}

}  // namespace drelix::host
