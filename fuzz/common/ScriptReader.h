// Reads a fuzz input as a script: values are taken from the front, and once
// the bytes run out every value reads as zero, so any input is a complete
// script and the same bytes always play the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace drelix::fuzz {

class ScriptReader {
 public:
  ScriptReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }
  std::size_t Remaining() const { return size_ - position_; }

  std::uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }

  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }

  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }

  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

  bool Flag() { return (Byte() & 1) != 0; }

  // An index below count, which is at most 256.
  std::size_t Pick(std::size_t count) { return Byte() % count; }

  template <class T, std::size_t N>
  T From(const T (&table)[N]) {
    return table[Pick(N)];
  }

  float RawFloat() {
    const std::uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  double RawDouble() {
    const std::uint64_t bits = U32() | (static_cast<std::uint64_t>(U32()) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace drelix::fuzz
