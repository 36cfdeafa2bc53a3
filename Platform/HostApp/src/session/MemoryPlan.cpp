#include "HostApp/MemoryPlan.h"

#include <algorithm>

#include "HostApp/RgbaImage.h"

namespace drelix::host {
namespace {

constexpr std::size_t kLayerCacheBytes = 192u << 20;
constexpr std::size_t kWriteQueueBytes = 256u << 20;
// Frames a layer keeps besides those read ahead: the one being rendered
// (asked for twice: as input and as the trail's newest frame) and the one
// before it.
constexpr std::size_t kFramesInUse = 3;

}  // namespace

MemoryPlan planMemory(int inWidth, int inHeight, int outWidth, int outHeight, int threads) {
  const std::size_t inputBytes = checkedImageBytes(inWidth, inHeight, 4);
  const std::size_t outputBytes = checkedImageBytes(outWidth, outHeight, 4);
  const auto t = static_cast<std::size_t>(std::max(threads, 1));
  const std::size_t cached =
      std::clamp(kLayerCacheBytes / inputBytes, kFramesInUse, t + kFramesInUse);
  return {cached, cached - kFramesInUse,
          std::clamp<std::size_t>(kWriteQueueBytes / outputBytes, 1, t)};
}

}  // namespace drelix::host
