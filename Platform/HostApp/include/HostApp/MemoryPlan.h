#pragma once

#include <cstddef>

namespace drelix::host {

// Frames a render keeps in memory: decoded input frames per layer, and
// output frames waiting to be written. Each stays within fixed bytes for
// its own frame size, so memory depends neither on the clip's length nor,
// beyond those bytes, on the thread count.
struct MemoryPlan {
  std::size_t cachedFrames;  // decoded frames each layer keeps
  std::size_t readAhead;     // of those, frames read ahead of the render
  std::size_t queuedWrites;  // output frames waiting or being written
};

// Layers' frames are inWidth x inHeight, output frames outWidth x outHeight.
MemoryPlan planMemory(int inWidth, int inHeight, int outWidth, int outHeight, int threads);

}  // namespace drelix::host
