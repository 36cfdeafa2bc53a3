/*
 * Turns the --frames text, a comma list of frame numbers and inclusive ranges such as '5, 8-12',
 * into zero-based indices of a clip numbered from firstNumber. Each number passes through
 * parseFrame, which checks it against the Clip's bounds. The add lambda keeps indices in the order
 * given and throws on a repeat. Empty text selects every frame in order.
 */
#include "HostApp/FrameSelection.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "HostApp/HostError.h"
#include "HostApp/TextFormat.h"

namespace drelix::host {
namespace {

[[noreturn]] void refuse(std::string_view text, const std::string& why) {
  throw HostError("--frames: cannot use '" + std::string(text) + "': " + why);
}

// Inclusive frame numbers, held as 64-bit so the last one, firstNumber + frameCount - 1, cannot
// overflow.
struct Clip {
  std::int64_t first;
  std::int64_t last;
  std::string range() const {
    return "frames run from " + std::to_string(first) + " to " + std::to_string(last);
  }
};

// The index of the frame numbered by `token`.
int parseFrame(std::string_view token, std::string_view whole, const Clip& clip) {
  token = trim(token);
  if (token.empty()) refuse(whole, "an item is empty (write frames as 5 or 5-10)");
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec == std::errc::result_out_of_range) {
    refuse(whole, "frame '" + std::string(token) + "' is out of range (" + clip.range() + ")");
  }
  // A leading '-' is refused even though from_chars reads it, since a range such as '5--3' hands
  // '-3' here.
  if (ec != std::errc() || end != token.data() + token.size() || token.front() == '-') {
    refuse(whole, "'" + std::string(token) + "' is not a frame number");
  }
  if (value < clip.first) {
    refuse(whole, "frame " + std::to_string(value) + " is before the first frame (" +
                      std::to_string(clip.first) + ")");
  }
  if (value > clip.last) {
    refuse(whole, "frame " + std::to_string(value) + " is past the last frame (" +
                      std::to_string(clip.last) + ")");
  }
  // With firstNumber 100, frame 105 gives index 5.
  return static_cast<int>(value - clip.first);
}

}  // namespace

std::vector<int> parseFrameSelection(std::string_view text, int firstNumber, int frameCount) {
  if (frameCount < 1) throw HostError("there are no frames to render");
  const Clip clip{firstNumber, static_cast<std::int64_t>(firstNumber) + frameCount - 1};
  std::vector<int> frames;
  if (trim(text).empty()) {
    for (int i = 0; i < frameCount; ++i) frames.push_back(i);
    return frames;
  }
  std::vector<bool> seen(static_cast<std::size_t>(frameCount), false);
  auto add = [&](int index) {
    if (seen[static_cast<std::size_t>(index)]) {
      refuse(text, "frame " + std::to_string(clip.first + index) + " is listed more than once");
    }
    seen[static_cast<std::size_t>(index)] = true;
    frames.push_back(index);
  };
  std::size_t start = 0;
  // The '<=' lets a trailing comma yield one more, empty item, so '5,' fails as an empty item.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = trim(text.substr(start, comma - start));
    // This is caught before the dash split, which would read '-5' as a range with an empty start.
    if (!item.empty() && item.front() == '-') {
      refuse(text,
             "frame numbers are not negative (" + clip.range() + "; a range is written 5-10)");
    }
    const std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      add(parseFrame(item, text, clip));
    } else {
      const int first = parseFrame(item.substr(0, dash), text, clip);
      const int last = parseFrame(item.substr(dash + 1), text, clip);
      // A range may run backwards: '10-8' adds 10, 9, 8, and '7-7' adds only 7.
      const int step = first <= last ? 1 : -1;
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
