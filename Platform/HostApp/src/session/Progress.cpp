/*
 * Reports render progress to a log stream. frameDone counts each finished frame and, throttled,
 * prints throughput and time left, either rewriting one terminal line or adding a line per report.
 * finish closes an in-place line once something was printed.
 */
#include "HostApp/Progress.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace drelix::host {
namespace {

std::string durationText(double seconds) {
  const long long s = std::llround(seconds);
  char text[32];
  if (s >= 3600) {
    // 3725 seconds print as 1:02:05, and 125 seconds print as 2:05.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

Progress::Progress(std::ostream& log, bool quiet, bool inPlace, std::size_t total)
    : log_(log),
      quiet_(quiet),
      inPlace_(inPlace),
      total_(total),
      started_(std::chrono::steady_clock::now()),
      lastPrint_(started_) {}

void Progress::frameDone(long long frameNumber) {
  ++done_;
  if (quiet_) return;
  const auto now = std::chrono::steady_clock::now();
  const auto interval = inPlace_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000);
  // The last frame is printed regardless of the interval, so the final count shows.
  if (done_ != total_ && now - lastPrint_ < interval) return;
  lastPrint_ = now;
  print(frameNumber);
}

void Progress::print(long long frameNumber) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const double fps = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
  char line[160];
  std::snprintf(line, sizeof line, "frame %lld: %zu of %zu done, %.1f fps, %s left", frameNumber,
                done_, total_, fps,
                fps > 0 ? durationText(static_cast<double>(total_ - done_) / fps).c_str() : "?");
  // '\r' returns to the line start, and ESC [K clears whatever a longer previous line left.
  log_ << (inPlace_ ? "\r" : "") << line << (inPlace_ ? "\033[K" : "\n") << std::flush;
  printed_ = true;
}

void Progress::finish() {
  if (!quiet_ && inPlace_ && printed_) log_ << "\n" << std::flush;
}

}  // namespace drelix::host
