// A heap block of exactly the bytes under test, so that AddressSanitizer
// reports any read past their end (a std::vector may hold spare capacity).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

struct ExactHeapBytes {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t size = 0;

  ExactHeapBytes(const std::uint8_t* source, std::uint32_t count)
      : bytes(new std::uint8_t[count]), size(count) {
    if (count > 0) {
      std::memcpy(bytes.get(), source, count);
    }
  }
  const std::uint8_t* data() const { return bytes.get(); }
};
