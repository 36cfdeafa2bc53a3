/*
 * Builds the AVX-512 row filter's block plan from the column coefficients. For each block of eight
 * filtered values, it finds the span of source samples that the block's taps read. Per tap, it
 * records which window sample each value picks and with what weight. If any pixel has more than
 * kMostTaps taps, or any block's span does not fit one window, it returns an empty plan.
 */
#include "ResizeBlockPlan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace imagingkit::resize {

BlockPlan BlockPlan::Make(const AxisCoefficients& columns, int channels, bool bytes, std::size_t sourceValues) {
  BlockPlan plan;
  // A window covers 64 source bytes either way: 64 byte samples or 32 floats.
  const int window = bytes ? 64 : 32;
  const int taps = std::max(columns.maxCount, 1);
  if (taps > kMostTaps) return plan;
  const std::size_t values = static_cast<std::size_t>(columns.length()) * static_cast<std::size_t>(channels);
  const std::size_t blockCount = (values + kBlockValues - 1) / kBlockValues;
  std::vector<BlockWindow> blocks(blockCount);
  std::vector<BlockTapLine> lines(blockCount * static_cast<std::size_t>(taps));
  for (std::size_t b = 0; b < blockCount; ++b) {
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = -1;
    for (int k = 0; k < kBlockValues; ++k) {
      const std::size_t v = b * kBlockValues + static_cast<std::size_t>(k);
      if (v >= values) break;
      const std::size_t i = v / static_cast<std::size_t>(channels);
      const std::int64_t c = static_cast<std::int64_t>(v % static_cast<std::size_t>(channels));
      const std::int64_t from = static_cast<std::int64_t>(columns.first[i]) * channels + c;
      lowest = std::min(lowest, from);
      highest = std::max(highest, from + static_cast<std::int64_t>(columns.count[i] - 1) * channels);
    }
    if (highest < 0) lowest = highest = 0;
    // Example: with 4 channels, two pixels starting at 10 and 11 with 3 taps each span samples
    // 40..55, a distance of 15, which fits.
    if (highest - lowest >= window) return plan;
    BlockWindow& block = blocks[b];
    block.base = lowest;
    const std::int64_t inside = static_cast<std::int64_t>(sourceValues) - lowest;
    // One bit for each window sample below sourceValues; for example, inside = 5 gives 0b11111.
    // Shifting by 64 is undefined, hence the separate full-mask case.
    block.loadMask = inside >= 64 ? ~0ULL : (inside <= 0 ? 0ULL : (1ULL << inside) - 1);
    std::memset(block.useTap, 0, sizeof block.useTap);
    for (int t = 0; t < taps; ++t) {
      BlockTapLine& line = lines[b * static_cast<std::size_t>(taps) + static_cast<std::size_t>(t)];
      std::memset(line.picks, 0, sizeof line.picks);
      for (int k = 0; k < kBlockValues; ++k) {
        line.weights[k] = 0.0;
        const std::size_t v = b * kBlockValues + static_cast<std::size_t>(k);
        if (v >= values) continue;
        const std::size_t i = v / static_cast<std::size_t>(channels);
        if (t >= columns.count[i]) continue;
        const std::int64_t c = static_cast<std::int64_t>(v % static_cast<std::size_t>(channels));
        const auto pick = static_cast<std::uint32_t>(
            static_cast<std::int64_t>(columns.first[i] + t) * channels + c - lowest);
        if (bytes) {
          BlockTapLine& group = lines[b * static_cast<std::size_t>(taps) + static_cast<std::size_t>(t / 4 * 4)];
          // Byte picks of taps t..t+3 share the line of tap t - t % 4, in 16-bit lane 4k + t % 4,
          // which is byte 8k + 2(t % 4). Each pick is below 64, so it fits one byte.
          group.picks[8 * k + 2 * (t % 4)] = static_cast<std::uint8_t>(pick);
        } else {
          std::memcpy(line.picks + 4 * k, &pick, sizeof pick);
        }
        line.weights[k] = columns.weights[columns.offset[i] + static_cast<std::size_t>(t)];
        // Values lacking tap t keep their bit clear and a weight of 0.
        block.useTap[t] = static_cast<std::uint8_t>(block.useTap[t] | (1u << k));
      }
    }
  }
  plan.taps = taps;
  plan.blocks = std::move(blocks);
  plan.lines = std::move(lines);
  return plan;
}

}  // namespace imagingkit::resize
