// Conversions with the IEEE 754 default results the engine's arithmetic is
// defined by, written so that no input is undefined behaviour in C++.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace drelix {

// Round to single precision, to nearest; beyond the float range the result is
// an infinity as IEEE 754 gives it (a plain cast would be undefined there).
inline float RoundToFloat(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude <= static_cast<double>(FLT_MAX) || std::isnan(value)) {
    return static_cast<float>(value);
  }
  // Halfway between FLT_MAX and 2^128: from there on, the nearest is infinity.
  constexpr double kOverflowThreshold = 0x1.ffffffp+127;
  const float huge = magnitude >= kOverflowThreshold ? std::numeric_limits<float>::infinity() : FLT_MAX;
  return value < 0 ? -huge : huge;
}

// Truncate toward zero to a 32-bit int; NaN and values outside the int range
// give -2147483648.
inline std::int32_t TruncToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// n / d with the IEEE 754 result, also for d == 0 (an infinity, or NaN for 0/0).
inline double DivideIeee(double n, double d) {
  if (d != 0.0) return n / d;
  if (n == 0.0 || std::isnan(n)) return std::numeric_limits<double>::quiet_NaN();
  const bool negative = std::signbit(n) != std::signbit(d);
  return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

// The low 8 bits of an int, as a byte store keeps them.
inline std::uint8_t LowByte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

}  // namespace drelix
