#include "RepeatedTrailFrames.h"

#include <cstring>
#include <vector>

namespace drelix {

namespace {

// Leading rows of the frame whose converted pixels equal the image's. Each
// row is converted into a buffer that stays in cache.
int LeadingRowsInCommon(HostFrameView frame, int width, int height, const TIppiImage& image) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  // A frame without columns has nothing to compare: it is stored as it is.
  if (rowBytes == 0) return 0;
  std::vector<std::uint8_t> converted(rowBytes);
  const HostRowConverter rows;
  for (int r = 0; r < height; ++r) {
    rows.ToRgb(frame, r, width, converted.data());
    if (std::memcmp(converted.data(), image.Row(r), rowBytes) != 0) return r;
  }
  return height;
}

}  // namespace

void StoreCoveringTrailFrame(EngineState& engine, int k, HostFrameView frame) {
  const int width = engine.frameWidth;
  const int height = engine.frameHeight;
  // Trail frame 1 is compared with the current frame, which a first render
  // often fetches again as its trail.
  const TIppiImage* previous = k >= 1 ? engine.HeldPixels(k - 1) : nullptr;
  const int common = previous != nullptr ? LeadingRowsInCommon(frame, width, height, *previous) : 0;
  if (previous != nullptr && common == height) {
    engine.SharePixels(k, k - 1);
    return;
  }
  TIppiImage& slot = engine.SlotForOverwrite(k);
  if (slot.data == nullptr) return;
  for (int r = 0; r < common; ++r) {
    std::memcpy(slot.Row(r), previous->Row(r), static_cast<std::size_t>(width) * 3);
  }
  HostToRgbStreaming(frame, width, height, slot, common);
}

}  // namespace drelix
