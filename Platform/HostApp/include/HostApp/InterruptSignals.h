#pragma once

#include <csignal>

namespace drelix::host {

// While alive, SIGINT, SIGTERM and SIGHUP no longer end the process: they are
// noted, and the render stops at its next safe point, between two frames,
// with every frame it wrote whole. The previous handlers come back when it
// is destroyed.
class InterruptSignals {
 public:
  InterruptSignals();
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The first of those signals received, or 0.
  static int received();

 private:
  struct sigaction previous_[3];
};

// "SIGINT", "SIGTERM", "SIGHUP" or "signal N".
const char* signalName(int signal);

}  // namespace drelix::host
