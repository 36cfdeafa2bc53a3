#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>

namespace drelix::host {

// Frames done, frames per second and time left while a render runs. On a
// terminal one line is rewritten, at most ten times a second; elsewhere (a
// log file) a line is added every few seconds. Quiet prints nothing.
class Progress {
 public:
  Progress(std::ostream& log, bool quiet, bool inPlace, std::size_t total);
  void frameDone(long long frameNumber);
  // Ends the rewritten line, if any.
  void finish();

 private:
  void print(long long frameNumber);

  std::ostream& log_;
  bool quiet_;
  bool inPlace_;
  std::size_t total_;
  std::size_t done_ = 0;
  bool printed_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lastPrint_;
};

}  // namespace drelix::host
