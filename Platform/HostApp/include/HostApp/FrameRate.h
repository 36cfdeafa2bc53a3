#pragma once

#include <string>

namespace drelix::host {

// Frames per second as a fraction in lowest terms: 30, 25, 29.97 (2997/100),
// 30000/1001. The host counts time in whole units, so a frame rate becomes a
// time scale (numerator units a second) and a step (denominator units a
// frame).
struct FrameRate {
  long long numerator = 30;
  long long denominator = 1;
  std::string text() const;  // "30", "30000/1001"
};

// Parses a whole number, a decimal (at most 6 decimals) or a fraction N/D;
// the rate must lie in (0, 1000]. Refusals name --fps.
FrameRate parseFrameRate(const std::string& text);

}  // namespace drelix::host
