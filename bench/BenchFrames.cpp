/*
 * Builds the benchmark source layer and renders one frame through the engine as the plug-in would.
 */
#include "BenchFrames.h"

#include "EngineState.h"

namespace drelix::bench {

BenchLayer::BenchLayer(int width, int height, int distinctFrames) {
  for (int i = 0; i < distinctFrames; ++i) {
    frames.emplace_back(width, height, 64);
    frames.back().FillRandom(static_cast<std::uint32_t>(i + 1));
  }
  // The callback captures this, so a BenchLayer must stay where it was built. Offsets wrap round
  // the frames: with 4 frames, current 0 and offset -3, -3 % 4 is -3 and the index becomes 3.
  host.sourceFrame = [this](int offset) {
    const long index = (static_cast<long>(current) + offset) % static_cast<long>(frames.size());
    return &frames[static_cast<std::size_t>(index < 0 ? -index : index)];
  };
  host.params = [](int) { return testing::FrameParams{0.8f, 0.5f, 960.0f * 65536, 540.0f * 65536}; };
}

int RenderFrame(BenchLayer& layer, testing::HostFrame& out, int frame, float intensity) {
  const testing::HostFrame& in = layer.frames[static_cast<std::size_t>(frame) % layer.frames.size()];
  // The zoom centre is the frame's middle in 16.16 form, for example 960 × 65536 for a frame 1920
  // wide.
  Filter_SetParameters(in.width, in.height, in.rowBytes, intensity, 0.5f,
                       static_cast<float>(in.width / 2) * 65536, static_cast<float>(in.height / 2) * 65536);
  layer.current = frame;
  layer.host.calls.clear();
  return testing::ProcessWith(layer.host, in, out, frame, 1 << 20);
}

void FreshEngine() {
  Engine().ResetToLoaded();
  Filter_InitPlugin(0);
}

}  // namespace drelix::bench
