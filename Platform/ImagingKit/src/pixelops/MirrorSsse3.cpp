#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "MirrorVariants.h"

namespace imagingkit::mirror {

// 3-byte pixels do not fall on vector boundaries, so reversing them in place
// from both ends would need two shuffles per vector. Each row is copied aside
// instead and written back front to back from the copy: every 16-byte store
// carries 5 whole pixels, reversed by one shuffle of a 16-byte load, and its
// 16th byte is overwritten by the next store. Bytes are only moved, so the
// result is the plain loop's.
// Returns false, having written nothing, when the copy cannot be had.
bool ReverseRgbPixelsInRowsSsse3(std::uint8_t* image, std::ptrdiff_t step, std::ptrdiff_t width,
                                 std::ptrdiff_t height) {
  const std::ptrdiff_t rowBytes = width * 3;
  // One spare byte past the row: the load for the pixels ending the row
  // reads one byte beyond them.
  // Plain new and delete: a smart pointer's template code would be compiled
  // here for this level and could be the copy the rest of the program links.
  std::uint8_t* const copy = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(rowBytes) + 16];
  if (copy == nullptr) return false;
  std::memset(copy + rowBytes, 0, 16);
  // Output byte j of 5 pixels takes load byte (4 - j / 3) * 3 + j % 3.
  const __m128i reverse5 = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1);
  for (std::ptrdiff_t y = 0; y < height; ++y) {
    std::uint8_t* row = image + y * step;
    std::memcpy(copy, row, static_cast<std::size_t>(rowBytes));
    std::ptrdiff_t x = 0;
    // The store for pixels x..x+4 writes the first byte of pixel x + 5, which
    // must lie within the row.
    for (; x + 6 <= width; x += 5) {
      const __m128i five = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(copy + (width - 5 - x) * 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x * 3), _mm_shuffle_epi8(five, reverse5));
    }
    for (; x < width; ++x) std::memcpy(row + x * 3, copy + (width - 1 - x) * 3, 3);
  }
  delete[] copy;
  return true;
}

}  // namespace imagingkit::mirror
