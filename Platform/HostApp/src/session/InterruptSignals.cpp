#include "HostApp/InterruptSignals.h"

#include <atomic>
#include <cstring>

namespace drelix::host {
namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Written from a signal handler: a lock-free atomic is safe there.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteSignal(int signal) {
  int none = 0;
  firstSignal.compare_exchange_strong(none, signal);
}

}  // namespace

InterruptSignals::InterruptSignals() {
  firstSignal = 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // file I/O carries on; the render loop checks between frames
  for (int i = 0; i < 3; ++i) {
    sigaction(kSignals[i], &action, &previous_[i]);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (previous_[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &previous_[i], nullptr);
  }
}

InterruptSignals::~InterruptSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

int InterruptSignals::received() { return firstSignal.load(); }

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace drelix::host
