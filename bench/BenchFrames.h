// Host frames and callbacks for timing the engine: a source layer of a few
// distinct frames, ready in memory, served in a cycle.
#pragma once

#include <vector>

#include "FakeFrameHost.h"

namespace drelix::bench {

struct BenchLayer {
  std::vector<testing::HostFrame> frames;
  testing::FakeFrameHost host;
  int current = 0;

  BenchLayer(int width, int height, int distinctFrames);
};

// Runs Filter_SetParameters then Filter_ProcessFrame as the plug-in does.
int RenderFrame(BenchLayer& layer, testing::HostFrame& out, int frame, float intensity);

// Starts the engine as a fresh load would.
void FreshEngine();

}  // namespace drelix::bench
