/*
 * Counts allocations made while armed and fails the one whose number equals the armed index. The
 * counted allocations are every global operator new and new[], in their throwing and nothrow
 * forms, plus posix_memalign and mmap, which are reached through the __wrap_/__real_ link-time
 * pairs. A failure shows up the way each caller expects: throwing new raises std::bad_alloc,
 * nothrow new returns null, posix_memalign returns ENOMEM, and mmap returns MAP_FAILED with errno
 * set to ENOMEM. All the state is three file-level variables that Arm sets, Disarm reads and
 * Paused suspends.
 */
#include "FailingAllocations.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace drelix::testing::failing_allocations {

namespace {

bool armed = false;
long counted = 0;
long failingIndex = -1;

// True when this allocation is the one to fail.
bool NextFails() {
  if (!armed) return false;
  // The counter also advances on the failing allocation. After Arm(-1), Disarm therefore returns
  // the full count N, and every failAt from 0 to N-1 names a real allocation.
  return counted++ == failingIndex;
}

void* AllocateOrNull(std::size_t size) noexcept {
  if (NextFails()) return nullptr;
  // A zero-byte request is raised to one byte. malloc(0) may return null, which Allocate would
  // take for a failure.
  return std::malloc(size == 0 ? 1 : size);
}

void* Allocate(std::size_t size) {
  void* memory = AllocateOrNull(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

// Resetting the count here lets each armed run number its allocations from zero.
void Arm(long failAt) {
  counted = 0;
  failingIndex = failAt;
  armed = true;
}

long Disarm() {
  armed = false;
  return counted;
}

// Saving the previous state lets Paused scopes nest: only the outermost one restores arming.
Paused::Paused() : wasArmed_(armed) { armed = false; }
Paused::~Paused() { armed = wasArmed_; }

}  // namespace drelix::testing::failing_allocations

using drelix::testing::failing_allocations::Allocate;
using drelix::testing::failing_allocations::AllocateOrNull;
using drelix::testing::failing_allocations::NextFails;

extern "C" {
int __real_posix_memalign(void** memory, std::size_t alignment, std::size_t size);
void* __real_mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset);

int __wrap_posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
  if (NextFails()) return ENOMEM;
  return __real_posix_memalign(memory, alignment, size);
}

void* __wrap_mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
  if (NextFails()) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return __real_mmap(address, length, protection, flags, fd, offset);
}
}  // extern "C"

// All new forms draw from malloc, so every delete form releases with free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
