/*
 * Parses an output file name holding exactly one printf-style %d, with an optional 0 flag and at
 * most two width digits. The parse yields a prefix, padding, width and suffix. format() builds the
 * name for a frame number, and match() recovers the number from a file name only if formatting
 * that number gives the same name back.
 */
#include "HostApp/FrameNamePattern.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "HostApp/HostError.h"

namespace drelix::host {

FrameNamePattern::FrameNamePattern(const std::string& name, const std::string& shown) {
  bool haveNumber = false;
  std::string* out = &prefix_;
  // Text goes into the prefix until the %d is found, and into the suffix after it. "%%" adds one
  // literal '%'.
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      out->push_back(name[i]);
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '%') {
      out->push_back('%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (j < name.size() && name[j] == '0') {
      zeroPad_ = true;
      ++j;
    }
    const std::size_t digitsStart = j;
    // Reads at most two width digits. For example, "%04d" sets zero padding and width 4, while
    // "%123d" stops after "12", finds '3' instead of 'd', and throws.
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) &&
           j - digitsStart < 2)
      ++j;
    if (j > digitsStart) std::from_chars(name.data() + digitsStart, name.data() + j, width_);
    // A second %d, or any other conversion letter, throws.
    if (j >= name.size() || name[j] != 'd' || haveNumber) {
      throw HostError("'" + shown +
                      "': the file name must hold exactly one %d conversion (such as %04d)");
    }
    haveNumber = true;
    out = &suffix_;
    i = j;
  }
  if (!haveNumber) throw HostError("'" + shown + "': the file name holds no %d conversion");
}

std::optional<int> FrameNamePattern::match(const std::string& name) const {
  if (name.size() <= prefix_.size() + suffix_.size()) return std::nullopt;
  if (name.compare(0, prefix_.size(), prefix_) != 0) return std::nullopt;
  if (name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0) return std::nullopt;
  const std::string middle =
      name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
  // Leading spaces are allowed because a width without 0 pads with spaces. For example, "%4d"
  // formats 7 as "   7".
  const std::size_t firstDigit = middle.find_first_not_of(' ');
  // More than 10 characters can never be an int. from_chars still rejects values above the int
  // range.
  if (firstDigit == std::string::npos || middle.size() > 10) return std::nullopt;
  if (!std::all_of(middle.begin() + static_cast<long>(firstDigit), middle.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, ec] =
      std::from_chars(middle.data() + firstDigit, middle.data() + middle.size(), value);
  if (ec != std::errc() || end != middle.data() + middle.size()) return std::nullopt;
  // For example, with "%d", "007" is refused, and with "%04d", "07" is refused.
  if (format(value) != name) return std::nullopt;  // only the exact spelling counts
  return value;
}

std::string FrameNamePattern::format(int number) const {
  // Room for the widest pattern (two width digits) and any int: a cut name
  // would give every frame the same file.
  char digits[128];
  std::snprintf(digits, sizeof digits, zeroPad_ ? "%0*d" : "%*d", width_, number);
  return prefix_ + digits + suffix_;
}

}  // namespace drelix::host
