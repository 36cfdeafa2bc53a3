// Values a host or a caller may hand over: the ordinary range and everything
// around it (NaN, infinities, subnormals, signed zero, the int extremes).
// Half of the draws come from a table of such values, the other half are raw
// bits, so the fuzzer can reach both the edges and everything between.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ScriptReader.h"

namespace drelix::fuzz {

inline float HostileFloat(ScriptReader& in) {
  static const float kTable[] = {
      0.0f, -0.0f, 1.0f, 0.5f, 0.8f, 0.99f, 0.1f, 1.5f, 2.0f, -1.0f, -0.5f, 1.1865f,
      std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      FLT_MIN, -FLT_MIN, std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<float>::denorm_min(), FLT_MAX, -FLT_MAX, 1e-30f, 65536.0f,
      6586368.0f, -6586368.0f, 1e9f, -1e9f, 2147483648.0f, -2147483648.0f, 1e30f, -1e30f};
  const std::uint8_t choice = in.Byte();
  if (choice & 0x80) return in.RawFloat();
  return kTable[choice % (sizeof kTable / sizeof kTable[0])];
}

inline double HostileDouble(ScriptReader& in) {
  static const double kTable[] = {
      0.0, -0.0, 1.0, 0.5, 0.75, 1.5, 2.0, 3.0, 0.01, 100.0, -1.0, 45.0, 90.0, 180.0, 270.0,
      -90.0, 450.0, 30.0, 1e-300, 2e-16, 1e300, -1e300, 3.6e12, 2147483648.0, -2147483649.0,
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
      DBL_MAX, -DBL_MAX, 1e9};
  const std::uint8_t choice = in.Byte();
  if (choice & 0x80) return in.RawDouble();
  return kTable[choice % (sizeof kTable / sizeof kTable[0])];
}

inline std::int32_t HostileInt(ScriptReader& in) {
  static const std::int32_t kTable[] = {
      0, 1, -1, 2, -2, 3, 4, 7, 64, 100, 101, -100, 255, 256, 65535, 65536, 1 << 24,
      INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, INT_MAX / 2, INT_MIN / 2, -65536};
  const std::uint8_t choice = in.Byte();
  if (choice & 0x80) return in.I32();
  return kTable[choice % (sizeof kTable / sizeof kTable[0])];
}

}  // namespace drelix::fuzz
