// Decodes arbitrary bytes as a PNG held in memory, through PngMemoryBuffer
// and png_mem_read_func, all the way to 8-bit RGBA pixels. The declared size
// is bounded before any pixel buffer is made.
//
// libpng leaves by longjmp; the functions that set the jump point hold only
// plain data, and every C++ object lives in their caller.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "MemoryImageSources.h"

namespace {

constexpr png_uint_32 kMaxSide = 4096;
constexpr std::uint64_t kMaxPixels = 1 << 18;

[[noreturn]] void LeaveDecode(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Reads up to the image data and asks for 8-bit RGBA rows.
bool ReadHeader(png_structp png, png_infop info, PngMemoryBuffer* source) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, png_mem_read_func);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  // A chunk longer than the limit is only a "benign" error, which a reader
  // warns about and then allocates for anyway (2 GB for a 100-byte input).
  png_set_chunk_malloc_max(png, 1 << 20);
  png_set_benign_errors(png, 0);
  // Damaged checksums are read past, so that the fuzzer reaches the pixels.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  PngMemoryBuffer source{data, static_cast<std::uint32_t>(size), 0};

  ReadStructs read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveDecode, IgnoreWarning);
  if (read.png == nullptr) return 0;
  read.info = png_create_info_struct(read.png);
  if (read.info == nullptr) return 0;
  if (!ReadHeader(read.png, read.info, &source)) return 0;

  const png_uint_32 width = png_get_image_width(read.png, read.info);
  const png_uint_32 height = png_get_image_height(read.png, read.info);
  if (static_cast<std::uint64_t>(width) * height > kMaxPixels) return 0;
  const png_size_t rowBytes = png_get_rowbytes(read.png, read.info);
  if (rowBytes != static_cast<png_size_t>(width) * 4) return 0;

  std::vector<png_byte> pixels(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + rowBytes * y;
  ReadPixels(read.png, read.info, rows.data());
  return 0;
}
