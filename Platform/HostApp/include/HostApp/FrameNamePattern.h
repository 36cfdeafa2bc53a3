#pragma once

#include <optional>
#include <string>

namespace drelix::host {

// A file name with one printf-style number conversion, as video tools write
// sequences: "%04d.png", "shot_%d.png" (the 0 flag and a width of at most two
// digits; %% for a literal percent sign).
class FrameNamePattern {
 public:
  // Refuses a name without exactly one %d conversion; `shown` is what
  // messages call the whole pattern.
  FrameNamePattern(const std::string& name, const std::string& shown);

  // The number this pattern formats exactly as `name` ("%04d" takes 0007,
  // not 07 or 7), if any.
  std::optional<int> match(const std::string& name) const;

  // The name of frame `number` (not negative).
  std::string format(int number) const;

 private:
  std::string prefix_;
  std::string suffix_;
  bool zeroPad_ = false;
  int width_ = 0;
};

}  // namespace drelix::host
