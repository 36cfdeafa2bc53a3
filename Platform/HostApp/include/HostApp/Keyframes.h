#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace drelix::host {

struct PointValue {
  double x = 0;
  double y = 0;
  bool operator==(const PointValue& o) const { return x == o.x && y == o.y; }
};

inline double lerpValue(double a, double b, double t) { return a + (b - a) * t; }
inline PointValue lerpValue(const PointValue& a, const PointValue& b, double t) {
  return {lerpValue(a.x, b.x, t), lerpValue(a.y, b.y, t)};
}

// A parameter over time: keys at whole frames, linear steps between them,
// the first key's value before it and the last key's value after it.
template <class Value>
class KeyframeTrack {
 public:
  struct Key {
    int frame;
    Value value;
  };

  KeyframeTrack() = default;
  explicit KeyframeTrack(Value constant) : keys_{{0, constant}} {}
  // Keys must be in strictly increasing frame order (the parser checks).
  explicit KeyframeTrack(std::vector<Key> keys) : keys_(std::move(keys)) {}

  bool empty() const { return keys_.empty(); }

  // Moves every key `delta` frames; false, and nothing moved, when a key
  // would leave the int range.
  bool shift(std::int64_t delta) {
    for (const Key& k : keys_) {
      const std::int64_t moved = k.frame + delta;
      if (moved < std::numeric_limits<int>::min() || moved > std::numeric_limits<int>::max())
        return false;
    }
    for (Key& k : keys_) k.frame = static_cast<int>(k.frame + delta);
    return true;
  }
  const std::vector<Key>& keys() const { return keys_; }

  // Value at a frame position that may fall between frames. A key's own
  // frame gives exactly its value: each segment is taken half open.
  Value valueAt(double framePosition) const {
    if (keys_.empty()) return Value{};
    if (!(framePosition > keys_.front().frame)) return keys_.front().value;  // NaN lands here too
    if (framePosition >= keys_.back().frame) return keys_.back().value;
    std::size_t next = 1;
    while (framePosition >= keys_[next].frame) ++next;
    const Key& a = keys_[next - 1];
    const Key& b = keys_[next];
    const double t = (framePosition - a.frame) / (static_cast<double>(b.frame) - a.frame);
    return lerpValue(a.value, b.value, t);
  }

 private:
  std::vector<Key> keys_;
};

using ScalarTrack = KeyframeTrack<double>;
using PointTrack = KeyframeTrack<PointValue>;

// Parses "0.8" (constant) or "0:0.2,50:0.9" (value at frame 0, then at
// frame 50). Frames are integers in strictly increasing order; values are
// finite numbers. `what` names the option in messages.
ScalarTrack parseScalarTrack(std::string_view text, const std::string& what);

// Parses "x,y" (constant) or "frame:x,y" keys separated by ';' or ',', as in
// "0:10,20;50:160,90" or "0:10,20,50:160,90".
PointTrack parsePointTrack(std::string_view text, const std::string& what);

}  // namespace drelix::host
