// Fails one chosen allocation of the code under test: every operator new of
// the program, and the engine's pixel buffers (posix_memalign and mmap,
// wrapped at link time). Only allocations made while armed and not paused
// are counted, so a test can leave out the work its own scripted host does.
#pragma once

namespace drelix::testing::failing_allocations {

// Counts from zero; the allocation numbered failAt fails (none when -1).
void Arm(long failAt);
// Stops counting and returns how many allocations were counted.
long Disarm();

// Leaves the allocations of a scope uncounted and unfailed: a host's own
// work inside a callback.
class Paused {
 public:
  Paused();
  ~Paused();
  Paused(const Paused&) = delete;
  Paused& operator=(const Paused&) = delete;

 private:
  bool wasArmed_;
};

}  // namespace drelix::testing::failing_allocations
