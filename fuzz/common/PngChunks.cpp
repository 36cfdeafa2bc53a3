/*
 * Works on a copy of mutated PNG bytes. One function rewrites the CRC of each complete chunk after
 * the signature, and the other reads the width and height declared in IHDR.
 */
#include "PngChunks.h"

#include <zlib.h>

#include <cstring>

namespace drelix::fuzz {

namespace {

constexpr std::size_t kSignatureBytes = 8;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

}  // namespace

std::vector<std::uint8_t> WithChunkCrcsRepaired(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> copy(data, data + size);
  std::size_t at = kSignatureBytes;
  // A chunk: 4 bytes length, 4 bytes type, the data, 4 bytes CRC of type and data.
  while (at + 12 <= size) {
    const std::uint32_t length = BigEndian32(&copy[at]);
    // The loop stops at a length that would run past the end, and the rest is copied unchanged.
    // The subtraction cannot underflow because the loop condition leaves at least twelve bytes.
    // With size 40 and at 8, a length of 20 still fits and ends exactly at 40.
    if (length > size - at - 12) break;
    const std::size_t crcAt = at + 8 + length;
    const auto crc = static_cast<std::uint32_t>(crc32(0L, &copy[at + 4], static_cast<uInt>(length + 4)));
    copy[crcAt] = static_cast<std::uint8_t>(crc >> 24);
    copy[crcAt + 1] = static_cast<std::uint8_t>(crc >> 16);
    copy[crcAt + 2] = static_cast<std::uint8_t>(crc >> 8);
    copy[crcAt + 3] = static_cast<std::uint8_t>(crc);
    at = crcAt + 4;
  }
  return copy;
}

bool DeclaresMoreThan(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
  static const std::uint8_t kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Twenty-four bytes cover the signature, IHDR's length and type, and the width and height. Each
  // side is below 2^32, so their 64-bit product cannot wrap.
  if (size < 24 || std::memcmp(data, kSignature, kSignatureBytes) != 0) return false;
  if (std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  const std::uint64_t width = BigEndian32(data + 16);
  const std::uint64_t height = BigEndian32(data + 20);
  return width * height > maxPixels;
}

}  // namespace drelix::fuzz
