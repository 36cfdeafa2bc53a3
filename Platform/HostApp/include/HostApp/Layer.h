#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostApp/FrameCache.h"
#include "HostApp/PixelWorld.h"
#include "HostApp/RgbaImage.h"

namespace drelix::host {

class WorkerPool;

// Where a layer's frames come from. decode() may run on any thread, several
// at once, and fills a world of the source's size.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int frameCount() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void decode(int index, PixelWorld& world) const = 0;
};

// Frames of PNG files; the first file's size is the layer's, and a frame of
// another size is refused when it is decoded, naming its file.
std::shared_ptr<const FrameSource> pngFileSource(std::vector<std::filesystem::path> files);

// The built-in demo clip, each frame drawn when asked for.
std::shared_ptr<const FrameSource> demoClipSource(int width, int height, int frameCount);

// A footage layer: frames of one size as the host's pixel worlds, frame 0 at
// the start of the clip. Outside its frames a layer has no pixels.
class Layer {
 public:
  using Frame = std::shared_ptr<const PixelWorld>;

  // Frames held in memory, all of them. All frames must have one size.
  Layer(std::string name, std::vector<RgbaImage> frames, int paddingPixels);
  // Frames decoded from `source` when asked for, at most `cachedFrames` kept.
  Layer(std::string name, std::shared_ptr<const FrameSource> source, int paddingPixels,
        std::size_t cachedFrames);

  const std::string& name() const { return name_; }
  int frameCount() const { return frameCount_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The frame at that index, or null outside 0..frameCount-1. A frame that
  // cannot be decoded is a HostError naming its file.
  Frame frame(std::int64_t index) const;

  // Starts decoding that frame on the pool, unless it is cached or outside.
  void readAhead(std::int64_t index, WorkerPool& pool) const;

 private:
  std::string name_;
  int width_ = 0;
  int height_ = 0;
  int frameCount_ = 0;
  std::vector<Frame> resident_;        // frames held in memory
  std::unique_ptr<FrameCache> cache_;  // or decoded on demand
};

}  // namespace drelix::host
