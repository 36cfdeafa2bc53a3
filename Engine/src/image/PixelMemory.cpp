#include "PixelMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace drelix {

namespace {

// Each buffer is preceded by a header that records how it was made.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kMappedFrom = 256 * 1024;

struct BufferHeader {
  std::size_t totalBytes;
  bool mapped;
};

}  // namespace

std::uint8_t* AllocateZeroedPixels(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > SIZE_MAX - kHeaderBytes) return nullptr;
  const std::size_t total = bytes + kHeaderBytes;
  void* base = nullptr;
  const bool mapped = total >= kMappedFrom;
  if (mapped) {
    // Fresh anonymous pages read as zero and cost nothing until touched.
    base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
