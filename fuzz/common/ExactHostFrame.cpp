#include "ExactHostFrame.h"

#include <algorithm>
#include <cstring>

namespace drelix::fuzz {

std::int32_t ScriptedRowBytes(ScriptReader& in, std::int32_t width) {
  // A side too large to hold pixels here only comes with an empty frame.
  const std::int32_t packed = width > 0 ? std::min(width, 1 << 20) * 4 : 0;
  const std::int32_t pad = in.Byte() % 68;
  switch (in.Pick(7)) {
    case 0: return packed;
    case 1: return packed + pad;           // padded, any remainder mod 4
    case 2: return -packed;                // bottom-up
    case 3: return -(packed + pad);        // bottom-up and padded
    case 4: return pad;                    // rows overlapping each other
    case 5: return -pad;
    default: return 0;                     // every row is the first row
  }
}

ExactHostFrame::ExactHostFrame(std::int32_t width, std::int32_t height, std::int32_t rowBytes)
    : width_(width), height_(height), rowBytes_(rowBytes) {
  if (width > 0 && height > 0) {
    // Row offsets are monotonic in r, so the first and last rows bound them.
    const std::int64_t last = RowOffset(height - 1);
    const std::int64_t lowest = std::min<std::int64_t>(0, last);
    const std::int64_t highest = std::max<std::int64_t>(0, last);
    bytes_ = static_cast<std::size_t>(highest - lowest + static_cast<std::int64_t>(width) * 4);
    firstRowAt_ = static_cast<std::ptrdiff_t>(-lowest);
  }
  block_.reset(new std::uint8_t[bytes_]);
}

std::int64_t ExactHostFrame::RowOffset(std::int32_t r) const {
  return static_cast<std::int64_t>(r) * rowBytes_ / 4 * 4;
}

void ExactHostFrame::Fill(std::uint8_t seed) {
  std::uint32_t state = 0x9E3779B9u ^ seed;
  for (std::size_t i = 0; i < bytes_; ++i) {
    state = state * 1664525u + 1013904223u;
    block_[i] = static_cast<std::uint8_t>(state >> 24);
  }
}

std::unique_ptr<std::uint8_t[]> ExactHostFrame::Snapshot() const {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes_]);
  if (bytes_ > 0) std::memcpy(copy.get(), block_.get(), bytes_);
  return copy;
}

bool ExactHostFrame::Equals(const std::uint8_t* snapshot) const {
  return bytes_ == 0 || std::memcmp(snapshot, block_.get(), bytes_) == 0;
}

bool ExactHostFrame::AllOpaque() const {
  for (std::int32_t r = 0; r < height_; ++r) {
    const std::uint8_t* row = Pixels() + RowOffset(r);
    for (std::int32_t x = 0; x < width_; ++x) {
      if (row[x * 4] != 255) return false;
    }
  }
  return true;
}

}  // namespace drelix::fuzz
