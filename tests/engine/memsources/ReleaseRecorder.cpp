/*
 * Replaces the global operator new and delete forms with malloc/free wrappers. Between Start and
 * Stop, it records the non-null addresses passed to delete in a fixed 64-entry array, so a test
 * can see which blocks were released. Count and At read that record, and Start clears it.
 */
#include "ReleaseRecorder.h"

#include <cstdlib>
#include <new>

namespace {

// Fixed storage: recording must not allocate.
constexpr std::size_t kCapacity = 64;
const void* released[kCapacity];
std::size_t releasedCount = 0;
bool recording = false;

// A zero-byte request becomes malloc(1), so a successful new still returns a distinct non-null
// pointer.
void* AllocateOrNull(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* Allocate(std::size_t size) {
  void* memory = AllocateOrNull(size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

void Release(void* memory) noexcept {
  // Once 64 addresses have been recorded, further releases are still freed but not recorded.
  if (recording && memory != nullptr && releasedCount < kCapacity) {
    released[releasedCount++] = memory;
  }
  std::free(memory);
}

}  // namespace

namespace release_recorder {

// Starting again discards the earlier record.
void Start() {
  releasedCount = 0;
  recording = true;
}
void Stop() { recording = false; }
std::size_t Count() { return releasedCount; }
// An index at or past the count gives nullptr.
const void* At(std::size_t index) { return index < releasedCount ? released[index] : nullptr; }

}  // namespace release_recorder

// Every unaligned form is replaced, so that each allocation and its release
// go through the same malloc and free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms return null on failure instead of throwing bad_alloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Release(memory); }
