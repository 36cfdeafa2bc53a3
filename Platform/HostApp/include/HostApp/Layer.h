#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostApp/PixelWorld.h"
#include "HostApp/RgbaImage.h"

namespace drelix::host {

// A footage layer: frames of one size held as the host's pixel worlds,
// frame 0 at the start of the clip. Outside its frames a layer has no pixels.
class Layer {
 public:
  // Takes the frames over (each image is released once converted). All
  // frames must have one size. Rows are padded by paddingPixels.
  Layer(std::string name, std::vector<RgbaImage> frames, int paddingPixels);

  const std::string& name() const { return name_; }
  int frameCount() const { return static_cast<int>(frames_.size()); }
  int width() const { return width_; }
  int height() const { return height_; }

  // The frame at that index, or null outside 0..frameCount-1.
  const PixelWorld* frame(std::int64_t index) const;

 private:
  std::string name_;
  int width_ = 0;
  int height_ = 0;
  std::vector<PixelWorld> frames_;
};

}  // namespace drelix::host
