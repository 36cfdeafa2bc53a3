#pragma once

#include <string>
#include <string_view>

namespace drelix::host {

// The text without its leading and trailing blanks and tabs.
std::string_view trim(std::string_view s);

// A number as people write it: the shortest form that reads back to the same
// double (0.8, 1, 1e+300), never a fixed row of zeros or hundreds of digits.
std::string numberText(double value);
// The same for a single-precision value: 0.8f prints as 0.8.
std::string numberText(float value);

}  // namespace drelix::host
