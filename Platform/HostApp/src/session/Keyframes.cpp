/*
 * Parses parameter values from the command line into keyframe tracks: a scalar track is one number
 * or frame:value keys, and a point track is one x,y pair or frame:x,y keys. splitAny splits the
 * text on commas and semicolons, splitFrame peels an optional frame prefix, parseNumber reads the
 * numbers, and checkedTrack requires strictly increasing frames. Each rejection throws HostError
 * naming the option and its whole text.
 */
#include "HostApp/Keyframes.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "HostApp/HostError.h"
#include "HostApp/TextFormat.h"

namespace drelix::host {
namespace {

// Empty pieces are kept: 'a,,b' gives three parts, and a trailing separator gives a final empty
// one, which parseNumber later refuses.
std::vector<std::string_view> splitAny(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      parts.push_back(trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

[[noreturn]] void refuse(const std::string& what, std::string_view text, const std::string& why) {
  throw HostError(what + ": cannot use '" + std::string(text) + "': " + why);
}

double parseNumber(std::string_view token, const std::string& what, std::string_view whole) {
  // from_chars rejects a leading '+', so it is dropped here; a '-' is left for from_chars.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || ec != std::errc() || end != token.data() + token.size()) {
    refuse(what, whole, "'" + std::string(token) + "' is not a number");
  }
  // from_chars reads 'inf' and 'nan', so they pass the check above and are refused here.
  if (!std::isfinite(value))
    refuse(what, whole, "'" + std::string(token) + "' is not a finite number");
  return value;
}

int parseFrame(std::string_view token, const std::string& what, std::string_view whole) {
  int frame = 0;
  // Negative frames are accepted here; numbers outside int fail with the same message.
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), frame);
  if (token.empty() || ec != std::errc() || end != token.data() + token.size()) {
    refuse(what, whole, "'" + std::string(token) + "' is not a whole frame number");
  }
  return frame;
}

// Splits "frame:rest" into its frame and rest, or gives no frame.
std::optional<int> splitFrame(std::string_view& item, const std::string& what,
                              std::string_view whole) {
  const std::size_t colon = item.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const int frame = parseFrame(trim(item.substr(0, colon)), what, whole);
  // The caller's item now holds only the value; with '5:3:4' it is '3:4', which parseNumber
  // refuses.
  item = trim(item.substr(colon + 1));
  return frame;
}

template <class Value>
KeyframeTrack<Value> checkedTrack(std::vector<typename KeyframeTrack<Value>::Key> keys,
                                  const std::string& what, std::string_view whole) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    // The '<=' also refuses two keys on one frame, as in '10:1,10:2'.
    if (keys[i].frame <= keys[i - 1].frame) {
      refuse(what, whole,
             "keyframes must be in increasing frame order (frame " + std::to_string(keys[i].frame) +
                 " comes after frame " + std::to_string(keys[i - 1].frame) + ")");
    }
  }
  return KeyframeTrack<Value>(std::move(keys));
}

}  // namespace

ScalarTrack parseScalarTrack(std::string_view text, const std::string& what) {
  const std::string_view whole = trim(text);
  if (whole.empty()) refuse(what, text, "no value given");
  const std::vector<std::string_view> items = splitAny(whole, ",;");
  // '0.5' is a constant track, while '10:0.5' is one keyframe.
  if (items.size() == 1 && whole.find(':') == std::string_view::npos) {
    return ScalarTrack(parseNumber(items[0], what, whole));
  }
  std::vector<ScalarTrack::Key> keys;
  for (std::string_view item : items) {
    const std::optional<int> frame = splitFrame(item, what, whole);
    if (!frame)
      refuse(what, whole, "each keyframe is frame:value, not '" + std::string(item) + "'");
    keys.push_back({*frame, parseNumber(item, what, whole)});
  }
  return checkedTrack<double>(std::move(keys), what, whole);
}

PointTrack parsePointTrack(std::string_view text, const std::string& what) {
  const std::string_view whole = trim(text);
  if (whole.empty()) refuse(what, text, "no value given");
  // Tokens come in x,y pairs whatever separates the keys: "f:x,y;f:x,y" and "f:x,y,f:x,y" read
  // alike.
  const std::vector<std::string_view> tokens = splitAny(whole, ",;");
  // '10:1,2,20:3' splits into three tokens and fails here before any number is read.
  if (tokens.size() % 2 != 0)
    refuse(what, whole, "a point is x,y: the numbers do not come in pairs");
  const bool constant = whole.find(':') == std::string_view::npos;
  if (constant && tokens.size() != 2)
    refuse(what, whole, "several points need frame:x,y keyframes");
  std::vector<PointTrack::Key> keys;
  for (std::size_t i = 0; i < tokens.size(); i += 2) {
    std::string_view xText = tokens[i];
    std::optional<int> frame = splitFrame(xText, what, whole);
    // A constant point has no frame and is stored as one key at frame 0.
    if (!frame && !constant)
      refuse(what, whole, "each keyframe is frame:x,y, not '" + std::string(xText) + "'");
    // A colon in the y token means the keys are misaligned: '10:1,20:2,3,4' pairs '10:1' with
    // '20:2'.
    if (tokens[i + 1].find(':') != std::string_view::npos) {
      refuse(what, whole, "each keyframe is frame:x,y, not '" + std::string(tokens[i + 1]) + "'");
    }
    keys.push_back({frame.value_or(0), PointValue{parseNumber(xText, what, whole),
                                                  parseNumber(tokens[i + 1], what, whole)}});
  }
  return checkedTrack<PointValue>(std::move(keys), what, whole);
}

}  // namespace drelix::host
