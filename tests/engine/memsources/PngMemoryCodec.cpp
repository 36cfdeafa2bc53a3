/*
 * Round-trip helpers for the PNG tests. EncodePng writes an 8-bit, non-interlaced RGB PNG into a
 * vector through a custom write function. DecodePng reads one back from a PngMemoryBuffer through
 * png_mem_read_func. libpng errors go to RecordErrorAndJump, which records the message when there
 * is an outcome and long-jumps to the setjmp in EncodeInto or DecodeInto; those functions destroy
 * the libpng structures and return false.
 */
#include "PngMemoryCodec.h"

#include <cstring>

namespace {

void AppendToVector(png_structp png, png_bytep bytes, size_t length) {
  // The io pointer is the output vector registered by png_set_write_fn.
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + length);
}

void FlushNothing(png_structp) {}

void RecordErrorAndJump(png_structp png, png_const_charp message) {
  auto* outcome = static_cast<PngDecodeOutcome*>(png_get_error_ptr(png));
  // The encoder registers no error pointer, so outcome is null there. The decoder's outcome starts
  // zeroed, so the strncpy leaves a terminating NUL.
  if (outcome != nullptr) {
    std::strncpy(outcome->error, message, sizeof(outcome->error) - 1);
  }
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// A cap on decoded pixel bytes: 1 MiB.
constexpr png_uint_32 kMaxDecodedBytes = 1u << 20;

// The long jumps land in these two functions; everything a jump could leave
// half-changed lives with the caller, behind a pointer.
bool EncodeInto(const RgbImage& image, std::vector<std::uint8_t>* out) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, RecordErrorAndJump, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToVector, FlushNothing);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < image.height; ++y) {
    // Rows are packed without padding, so row y starts at y × width × 3.
    png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool DecodeInto(PngMemoryBuffer* buffer, RgbImage* image, PngDecodeOutcome* outcome) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, outcome, RecordErrorAndJump, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, buffer, png_mem_read_func);
  png_read_info(png, info);
  // Only the format EncodePng writes is accepted; anything else is raised as a libpng error.
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_error(png, "not an 8-bit RGB image");
  }
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Dividing instead of multiplying keeps width × height × 3 from overflowing. For example, width
  // 1000 allows heights up to 1048576 / 3 / 1000 = 349, which is 1,047,000 bytes.
  if (height > kMaxDecodedBytes / 3 / width) {
    png_error(png, "image too large for the test");
  }
  image->width = width;
  image->height = height;
  image->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, image->pixels.data() + static_cast<size_t>(y) * width * 3, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
  std::vector<std::uint8_t> out;
  // On a failed encode the partial output is dropped, so an empty vector signals the failure.
  if (!EncodeInto(image, &out)) {
    out.clear();
  }
  return out;
}

PngDecodeOutcome DecodePng(PngMemoryBuffer* buffer, RgbImage* image) {
  PngDecodeOutcome outcome;
  // DecodeInto fills outcome.error on failure, and its return value becomes decoded.
  outcome.decoded = DecodeInto(buffer, image, &outcome);
  return outcome;
}
