#include "ImagingKit/SimdLevel.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

namespace imagingkit {

namespace {

// The only place that asks the processor: each level is exactly the features
// listed here, so no loop can meet a processor that has its level but lacks
// one of its instructions.
bool HasAll(std::initializer_list<bool> features) {
  return std::all_of(features.begin(), features.end(), [](bool has) { return has; });
}

SimdLevel DetectWidest() {
  __builtin_cpu_init();
  const bool ssse3 = __builtin_cpu_supports("ssse3");
  const bool avx2 = HasAll({ssse3, __builtin_cpu_supports("sse4.1") != 0, __builtin_cpu_supports("sse4.2") != 0,
                            __builtin_cpu_supports("avx") != 0, __builtin_cpu_supports("avx2") != 0,
                            __builtin_cpu_supports("fma") != 0});
  const bool avx512 = HasAll({avx2, __builtin_cpu_supports("avx512f") != 0, __builtin_cpu_supports("avx512bw") != 0,
                              __builtin_cpu_supports("avx512dq") != 0, __builtin_cpu_supports("avx512vl") != 0});
  if (avx512) return SimdLevel::Avx512;
  if (avx2) return SimdLevel::Avx2;
  if (ssse3) return SimdLevel::Ssse3;
  return SimdLevel::Plain;
}

// The cap as set, or -1 for none (the widest level). Atomic so that reading
// it on every call is defined even when another thread sets it.
std::atomic<int> requestedCap{-1};

}  // namespace

SimdLevel WidestSupportedSimdLevel() {
  static const SimdLevel widest = DetectWidest();
  return widest;
}

void SetMaximumSimdLevel(SimdLevel level) {
  requestedCap.store(static_cast<int>(level), std::memory_order_relaxed);
}

SimdLevel MaximumSimdLevel() {
  const int widest = static_cast<int>(WidestSupportedSimdLevel());
  const int requested = requestedCap.load(std::memory_order_relaxed);
  return static_cast<SimdLevel>(requested < 0 ? widest : std::min(std::max(requested, 0), widest));
}

}  // namespace imagingkit
