/*
 * Holds a layer's frames, all of one size, in one of two ways. The first keeps every frame in
 * memory as a PixelWorld built from already-decoded images. The second decodes frames on demand
 * from a FrameSource through a bounded FrameCache. There are two FrameSource kinds: a list of PNG
 * files, or a generated demo clip. frame() returns null for an index outside the layer, and
 * readAhead only prefetches for a layer that decodes on demand.
 */
#include "HostApp/Layer.h"

#include "HostApp/DemoClip.h"
#include "HostApp/HostError.h"
#include "HostApp/PngIo.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

std::string sizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Reads only the first file when constructed, to fix the layer's size. decode() reads the chosen
// file straight into the world's rows, refusing any file whose size differs, before a single row
// is handed over.
class PngFileSource final : public FrameSource {
 public:
  explicit PngFileSource(std::vector<fs::path> files) : files_(std::move(files)) {
    if (files_.empty()) throw HostError("a sequence needs at least one file");
    // Only the first frame is read up front, for the layer's size.
    const RgbaImage first = readPng(files_.front());
    width_ = first.width;
    height_ = first.height;
  }
  int frameCount() const override { return static_cast<int>(files_.size()); }
  int width() const override { return width_; }
  int height() const override { return height_; }

  void decode(int index, PixelWorld& world) const override {
    // at() throws for an index outside the list instead of reading past it.
    const fs::path& file = files_.at(static_cast<std::size_t>(index));
    readPngInto(file, [&](int width, int height) {
      if (width != width_ || height != height_) {
        throw HostError("'" + file.string() + "' is " + sizeText(width, height) + " but '" +
                        files_.front().string() + "' is " + sizeText(width_, height_) +
                        ": all frames of a layer must have one size");
      }
      std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
      for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = world.row(y);
      return rows;
    });
    // Runs only after every row has been read, turning each row into premultiplied form in place.
    for (int y = 0; y < world.height(); ++y) premultiplyRowInPlace(world.row(y), world.width());
  }

 private:
  std::vector<fs::path> files_;
  int width_ = 0;
  int height_ = 0;
};

class DemoClipSource final : public FrameSource {
 public:
  DemoClipSource(int width, int height, int frameCount)
      : width_(width), height_(height), frameCount_(frameCount) {
    checkDemoClip(width, height, frameCount);
  }
  int frameCount() const override { return frameCount_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  // Each call builds the frame afresh from its index and the clip's frame count; nothing is kept
  // between calls.
  void decode(int index, PixelWorld& world) const override {
    fillWorld(world, makeDemoFrame(width_, height_, index, frameCount_));
  }

 private:
  int width_;
  int height_;
  int frameCount_;
};

}  // namespace

std::shared_ptr<const FrameSource> pngFileSource(std::vector<fs::path> files) {
  return std::make_shared<const PngFileSource>(std::move(files));
}

std::shared_ptr<const FrameSource> demoClipSource(int width, int height, int frameCount) {
  return std::make_shared<const DemoClipSource>(width, height, frameCount);
}

// Every frame must match frame 0. For example, frames of 1920 x 1080 and 1280 x 720 throw, naming
// frame 1.
Layer::Layer(std::string name, std::vector<RgbaImage> frames, int paddingPixels)
    : name_(std::move(name)) {
  if (frames.empty()) throw HostError("layer '" + name_ + "' has no frames");
  width_ = frames.front().width;
  height_ = frames.front().height;
  frameCount_ = static_cast<int>(frames.size());
  resident_.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].width != width_ || frames[i].height != height_) {
      throw HostError("layer '" + name_ + "': frame " + std::to_string(i) + " is " +
                      sizeText(frames[i].width, frames[i].height) + ", frame 0 is " +
                      sizeText(width_, height_));
    }
    auto world = std::make_shared<PixelWorld>(width_, height_, paddingPixels);
    fillWorld(*world, frames[i]);
    resident_.push_back(std::move(world));
    frames[i] = RgbaImage();  // keep at most one extra copy alive
  }
}

Layer::Layer(std::string name, std::shared_ptr<const FrameSource> source, int paddingPixels,
             std::size_t cachedFrames)
    : name_(std::move(name)) {
  if (!source || source->frameCount() < 1) throw HostError("layer '" + name_ + "' has no frames");
  width_ = source->width();
  height_ = source->height();
  frameCount_ = source->frameCount();
  // Throws for a side outside 1..kMaxImageSide, so a bad source fails here rather than at its
  // first decode.
  checkedImageBytes(width_, height_, 4);
  cache_ = std::make_unique<FrameCache>(
      cachedFrames, [source, paddingPixels](std::int64_t index) -> Frame {
        auto world = std::make_shared<PixelWorld>(source->width(), source->height(), paddingPixels,
                                                  PixelWorld::Pixels::kToBeWritten);
        source->decode(static_cast<int>(index), *world);
        return world;
      });
}

// Returns null for an index outside 0..frameCount-1. A resident layer indexes its vector; a cached
// layer asks the cache, which may decode.
Layer::Frame Layer::frame(std::int64_t index) const {
  if (index < 0 || index >= frameCount_) return nullptr;
  if (!cache_) return resident_[static_cast<std::size_t>(index)];
  return cache_->get(index);
}

// Does nothing for a resident layer or an index outside the layer.
void Layer::readAhead(std::int64_t index, WorkerPool& pool) const {
  if (cache_ && index >= 0 && index < frameCount_) cache_->prefetch(index, pool);
}

}  // namespace drelix::host
