// Hands arbitrary bytes to the host application's PNG reader as an input
// frame. The reader takes a path, so the bytes go into an anonymous memory
// file read through /proc/self/fd. Chunk checksums are repaired first so
// that mutations reach the chunk contents; headers declaring a large image
// are skipped. The only acceptable answers are an image or a HostError.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostApp/HostError.h"
#include "HostApp/PngIo.h"
#include "PngChunks.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1 << 18;

// One memory file for the whole run, rewritten for every input.
int InputFile() {
  static const int fd = memfd_create("drelix-fuzz-frame", 0);
  if (fd < 0) std::abort();
  return fd;
}

void Rewrite(int fd, const std::vector<std::uint8_t>& bytes) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024 || drelix::fuzz::DeclaresMoreThan(data, size, kMaxPixels)) return 0;
  const int fd = InputFile();
  Rewrite(fd, drelix::fuzz::WithChunkCrcsRepaired(data, size));
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    const drelix::host::RgbaImage image = drelix::host::readPng(path);
    if (image.width < 1 || image.height < 1 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
      std::abort();
    }
  } catch (const drelix::host::HostError&) {
    // the reader's refusal
  }
  return 0;
}
