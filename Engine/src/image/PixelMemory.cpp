#include "PixelMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace drelix {

namespace {

// Each buffer is preceded by a header that records how it was made.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kMappedFrom = 256 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

struct BufferHeader {
  std::size_t totalBytes;
  bool mapped;
};

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Maps `total` bytes starting on a huge-page boundary and asks for huge
// pages, so that the kernel fills a frame with a few 2 MB faults instead of
// thousands of 4 KB ones (on a virtual machine each fault costs microseconds).
// A short tail is rounded up to a whole huge page when that adds little;
// a system without huge pages simply keeps small ones.
void* MapForHugePages(std::size_t& total) {
  // No mapping this large can be had; the sums below stay far from overflow.
  if (total > SIZE_MAX / 4) return MAP_FAILED;
  const std::size_t rounded = RoundUp(total, kHugePage);
  if (rounded - total <= total / 8) total = rounded;
  const std::size_t spanned = total + kHugePage;
  void* raw = mmap(nullptr, spanned, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return MAP_FAILED;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = RoundUp(start, kHugePage);
  const std::uintptr_t kept = aligned + RoundUp(total, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  if (aligned > start) munmap(raw, aligned - start);
  if (start + spanned > kept) munmap(reinterpret_cast<void*>(kept), start + spanned - kept);
  void* base = reinterpret_cast<void*>(aligned);
  madvise(base, total, MADV_HUGEPAGE);
  return base;
}

}  // namespace

std::uint8_t* AllocateZeroedPixels(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > SIZE_MAX - kHeaderBytes) return nullptr;
  std::size_t total = bytes + kHeaderBytes;
  void* base = nullptr;
  const bool mapped = total >= kMappedFrom;
  if (mapped) {
    // Fresh anonymous pages read as zero and cost nothing until touched.
    base = total >= kHugePage
               ? MapForHugePages(total)
               : mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
  } else {
    if (posix_memalign(&base, kHeaderBytes, total) != 0) return nullptr;
    std::memset(base, 0, total);
  }
  const BufferHeader header{total, mapped};
  std::memcpy(base, &header, sizeof header);
  return static_cast<std::uint8_t*>(base) + kHeaderBytes;
}

void FreePixels(std::uint8_t* pixels) {
  if (pixels == nullptr) return;
  std::uint8_t* base = pixels - kHeaderBytes;
  BufferHeader header;
  std::memcpy(&header, base, sizeof header);
  if (header.mapped) {
    munmap(base, header.totalBytes);
  } else {
    std::free(base);
  }
}

}  // namespace drelix
