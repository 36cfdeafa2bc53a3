/*
 * Turns the --frames text into the ordered list of frame indices to render: comma-separated
 * numbers and ranges, each frame at most once, every number in 0..frameCount-1. A blank text
 * selects every frame in order. Every problem is a HostError that quotes the whole text, not just
 * the item that failed.
 */
#include "HostApp/FrameSelection.h"

#include <charconv>
#include <string>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

// Only spaces and tabs are stripped.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void refuse(std::string_view text, const std::string& why) {
  throw HostError("--frames: cannot use '" + std::string(text) + "': " + why);
}

// The empty and out-of-range cases are checked first, because from_chars reports them separately.
// A leading '-' is refused even though from_chars accepts one: in "5--3", the part after the first
// dash is "-3", and it fails here.
int parseIndex(std::string_view token, std::string_view whole, int frameCount) {
  token = trim(token);
  int value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || ec == std::errc::result_out_of_range) {
    refuse(whole,
           token.empty() ? "an empty item" : "frame '" + std::string(token) + "' is out of range");
  }
  if (ec != std::errc() || end != token.data() + token.size() || token.front() == '-') {
    refuse(whole, "'" + std::string(token) + "' is not a frame number");
  }
  if (value >= frameCount) {
    refuse(whole, "frame " + std::to_string(value) + " is past the last frame (" +
                      std::to_string(frameCount - 1) + ")");
  }
  return value;
}

}  // namespace

// With no frames even a blank selection is refused, before the text is looked at.
std::vector<int> parseFrameSelection(std::string_view text, int frameCount) {
  if (frameCount < 1) throw HostError("there are no frames to render");
  std::vector<int> frames;
  if (trim(text).empty()) {
    for (int i = 0; i < frameCount; ++i) frames.push_back(i);
    return frames;
  }
  // Indexed by frame number, so a repeat is caught whether it comes from a single number or from
  // inside a range.
  std::vector<bool> seen(static_cast<std::size_t>(frameCount), false);
  auto add = [&](int frame) {
    if (seen[static_cast<std::size_t>(frame)]) {
      refuse(text, "frame " + std::to_string(frame) + " is listed more than once");
    }
    seen[static_cast<std::size_t>(frame)] = true;
    frames.push_back(frame);
  };
  std::size_t start = 0;
  // Looping while start <= size yields a final empty item after a trailing comma, which parseIndex
  // refuses. "3," parses "3", then finds "" at position 2 and fails; "3" ends after one item
  // because start becomes 2.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = trim(text.substr(start, comma - start));
    // Only the first dash splits a range. "10-20" gives 10..20, "20-10" gives 20, 19, ..., 10, and
    // a second dash is left in the last part, where parseIndex refuses it.
    const std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      add(parseIndex(item, text, frameCount));
    } else {
      const int first = parseIndex(item.substr(0, dash), text, frameCount);
      const int last = parseIndex(item.substr(dash + 1), text, frameCount);
      const int step = first <= last ? 1 : -1;
      // Stopping after adding `last` includes both ends, and a range such as "4-4" adds one frame.
      for (int f = first;; f += step) {
        add(f);
        if (f == last) break;
      }
    }
    start = comma + 1;
  }
  return frames;
}

}  // namespace drelix::host
