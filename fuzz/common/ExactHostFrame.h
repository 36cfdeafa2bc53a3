// A host frame whose buffer holds exactly the bytes its geometry addresses
// and not one more: row r starts trunc(r * rowBytes / 4) * 4 bytes from the
// frame's pixels (so a negative stride walks backwards) and is width * 4
// bytes long. A read or write past the claim lands outside the allocation,
// where AddressSanitizer reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ScriptReader.h"

namespace drelix::fuzz {

// The strides a host may use for a row of width pixels: exact, padded,
// bottom-up, overlapping, zero and not a multiple of 4. Bounded, so that
// every frame stays small.
std::int32_t ScriptedRowBytes(ScriptReader& in, std::int32_t width);

class ExactHostFrame {
 public:
  // Sides of 0 or less address no byte; a frame of them still has a
  // (zero-length) buffer so that its pixels are not null.
  ExactHostFrame(std::int32_t width, std::int32_t height, std::int32_t rowBytes);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int32_t RowBytes() const { return rowBytes_; }
  std::uint8_t* Pixels() const { return block_.get() + firstRowAt_; }
  std::size_t Bytes() const { return bytes_; }

  // Byte offset of row r from Pixels().
  std::int64_t RowOffset(std::int32_t r) const;

  // Every byte from a small generator seeded by the script.
  void Fill(std::uint8_t seed);
  // Whole buffer, for before/after comparisons.
  std::unique_ptr<std::uint8_t[]> Snapshot() const;
  bool Equals(const std::uint8_t* snapshot) const;
  // True when every pixel of the frame has alpha 255.
  bool AllOpaque() const;

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t rowBytes_;
  std::size_t bytes_ = 0;
  std::ptrdiff_t firstRowAt_ = 0;
  std::unique_ptr<std::uint8_t[]> block_;
};

}  // namespace drelix::fuzz
