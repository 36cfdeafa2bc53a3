// How the resize kernels read and write one channel value. Float pixels live
// in byte buffers, so they are moved with memcpy: no alignment or aliasing is
// assumed of the caller's buffers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace imagingkit::resize {

template <class Sample>
struct SampleAccess;

template <>
struct SampleAccess<std::uint8_t> {
  static double Load(const std::uint8_t* at) { return *at; }
  // Rounded to nearest and held to 0..255; filters with negative lobes
  // overshoot near edges.
  static void Store(std::uint8_t* at, double value) {
    if (!(value > 0.0)) {
      *at = 0;
    } else if (value >= 255.0) {
      *at = 255;
    } else {
      *at = static_cast<std::uint8_t>(value + 0.5);
    }
  }
};

template <>
struct SampleAccess<float> {
  static double Load(const std::uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  // A double beyond the float range does not convert defined; filters with
  // negative lobes can overshoot past it, so those values are narrowed here
  // the way IEEE rounding would: to the largest float, or to infinity from
  // half an ulp above it.
  static void Store(std::uint8_t* at, double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    constexpr double kInfinityFrom = 0x1p128 - 0x1p103;
    float narrowed;
    if (std::fabs(value) <= kLargest || std::isnan(value)) {
      narrowed = static_cast<float>(value);
    } else {
      const double magnitude = std::fabs(value) >= kInfinityFrom
                                   ? std::numeric_limits<double>::infinity()
                                   : kLargest;
      narrowed = static_cast<float>(std::copysign(magnitude, value));
    }
    std::memcpy(at, &narrowed, sizeof narrowed);
  }
};

// The pixel formats of the resize: channel type and count.
enum class SampleKind { Byte, Float };

struct PixelFormat {
  SampleKind kind;
  int channels;

  int bytesPerPixel() const { return channels * (kind == SampleKind::Byte ? 1 : 4); }
};

}  // namespace imagingkit::resize
