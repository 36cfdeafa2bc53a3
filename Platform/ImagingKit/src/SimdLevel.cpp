#include "ImagingKit/SimdLevel.h"

#include <algorithm>
#include <atomic>

namespace imagingkit {

namespace {

SimdLevel DetectWidest() {
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx2")) {
    return SimdLevel::Avx512;
  }
  if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
  if (__builtin_cpu_supports("ssse3")) return SimdLevel::Ssse3;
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
