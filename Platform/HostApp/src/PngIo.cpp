/*
 * Reads PNG files into 8-bit RGBA images and writes RGBA images out as RGB or RGBA PNGs through
 * libpng. Each direction opens the file under a unique_ptr, creates the libpng structs inside a
 * handles struct whose destructor frees them, and then calls a small helper that sets the setjmp
 * point. A libpng error copies its text into PngErrorState and jumps back into that helper, which
 * returns false, and the caller throws HostError with that text. Writes go to a ".partial" file
 * that is renamed onto the target only after libpng, fflush and fclose all succeed; on any failure
 * the partial file is removed.
 */
#include "HostApp/PngIo.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

// libpng reports errors by longjmp. The functions that call setjmp below hold
// only plain C data in their frames, so the jump never skips a destructor;
// every C++ object is created by their callers.
struct PngErrorState {
  // snprintf truncates longer messages to fit and always ends the buffer with a terminator; the
  // zero-initialised state reads as an empty message.
  char message[256];
};

// Installed as libpng's error callback and must not return, so it records the message in the
// PngErrorState given as the error pointer when the struct was created, then jumps.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  if (state != nullptr) {
    std::snprintf(state->message, sizeof state->message, "%s",
                  message != nullptr ? message : "unknown error");
  }
  // Lands in the setjmp of whichever helper is running, which then returns false.
  std::longjmp(png_jmpbuf(png), 1);
}

// Warnings are dropped. Benign errors are not warnings here: they are raised to errors below.
void onPngWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct ReadHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Runs on every way out of readPng, including a HostError thrown after a longjmp. Null is passed
  // for info when no info struct was created.
  ~ReadHandles() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// 8 * 1024 * 1024 = 8,388,608 bytes, the largest allocation allowed for one chunk.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

// Reads the header and sets the transforms that give 8-bit RGBA rows.
bool readHeaderAsRgba(png_structp png, png_infop info, std::FILE* file, png_uint_32* width,
                      png_uint_32* height, png_size_t* rowBytes) {
  // setjmp returns 0 on the direct call; an error in any libpng call below returns here with 1, so
  // each failure becomes false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // Refuses oversized dimensions while the header is read, before any row memory is allocated.
  // readPng checks the sides again afterwards.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  // A chunk may claim up to 2 GB; no chunk an image needs comes near 8 MB,
  // so a larger claim is refused before libpng allocates for it. libpng
  // reports that as a "benign" error, which a reader only warns about
  // unless told otherwise.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_benign_errors(png, 0);
  // readPng has already consumed the 8 signature bytes, and png_set_sig_bytes told libpng so.
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);

  // Example: 8-bit gray without tRNS becomes gray_to_rgb's 3 bytes plus a 0xFF filler, 4 in all; a
  // 16-bit RGBA image is scaled to 8 bits, 4 bytes.
  png_set_expand(png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  // tRNS already becomes an alpha channel through png_set_expand, so the filler is added only when
  // neither an alpha channel nor tRNS exists; otherwise a pixel would get two alpha bytes.
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Makes png_read_image run every interlace pass, so all rows are complete.
  png_set_interlace_handling(png);
  // Applies the transforms to info, so the row size read next describes the converted rows.
  png_read_update_info(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool readRowsAndEnd(png_structp png, png_infop info, png_bytepp rows) {
  // A separate jump point: the jmp_buf set in readHeaderAsRgba is useless once that function has
  // returned.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

struct WriteHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteHandles() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

bool writeWholeImage(png_structp png, png_infop info, std::FILE* file, png_uint_32 width,
                     png_uint_32 height, int colorType, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // Always 8 bits per channel and not interlaced; colorType decides whether each row holds 3 or 4
  // bytes per pixel.
  png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

}  // namespace

RgbaImage readPng(const std::filesystem::path& file) {
  FilePtr handle(std::fopen(file.c_str(), "rb"));
  if (!handle) {
    throw HostError("cannot open " + quoted(file) + ": " + std::generic_category().message(errno));
  }
  png_byte signature[8] = {};
  // Checked before libpng is involved, so a short file or a file of another kind gets a plain
  // message.
  if (std::fread(signature, 1, sizeof signature, handle.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    throw HostError(quoted(file) + " is not a PNG file");
  }

  // Lives in readPng's frame, outliving both helpers, because libpng holds its address as the
  // error pointer.
  PngErrorState errors{};
  ReadHandles h;
  h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
  if (h.png == nullptr) throw HostError("out of memory reading " + quoted(file));
  h.info = png_create_info_struct(h.png);
  if (h.info == nullptr) throw HostError("out of memory reading " + quoted(file));
  png_set_sig_bytes(h.png, sizeof signature);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  png_size_t rowBytes = 0;
  if (!readHeaderAsRgba(h.png, h.info, handle.get(), &width, &height, &rowBytes)) {
    throw HostError("cannot read PNG " + quoted(file) + ": " + errors.message);
  }
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    throw HostError("PNG " + quoted(file) + " is " + std::to_string(width) + " x " +
                    std::to_string(height) + ", larger than the " + std::to_string(kMaxImageSide) +
                    " pixels per side accepted");
  }
  // Example: width 100 must give 400 bytes. Anything else means the transforms did not produce 4
  // bytes per pixel, and rows would not match the image's layout.
  if (rowBytes != static_cast<png_size_t>(width) * 4) {
    throw HostError("PNG " + quoted(file) + " could not be converted to 8-bit RGBA");
  }

  RgbaImage image(static_cast<int>(width), static_cast<int>(height));
  std::vector<png_bytep> rows(height);
  // Row pointers aim into the image buffer, so libpng decodes straight into it without an extra
  // copy.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixel(0, static_cast<int>(y));
  if (!readRowsAndEnd(h.png, h.info, rows.data())) {
    throw HostError("cannot read PNG " + quoted(file) + ": " + errors.message);
  }
  return image;
}

void writePng(const std::filesystem::path& file, const RgbaImage& image, bool withAlpha) {
  // Called here only for its checks on the dimensions; the byte count it returns is not used.
  checkedImageBytes(image.width, image.height, 4);
  // The row pointers below index into rgba, so it must hold exactly width * height * 4 bytes.
  if (image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    throw HostError("image for " + quoted(file) + " holds the wrong number of bytes");
  }

  // RGB output needs its own packed copy; RGBA is written straight from the image.
  std::vector<png_byte> rgb;
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  if (withAlpha) {
    for (int y = 0; y < image.height; ++y) rows[y] = const_cast<png_bytep>(image.pixel(0, y));
  } else {
    rgb.resize(checkedImageBytes(image.width, image.height, 3));
    // Example: pixel 2 copies rgba[8..10] to rgb[6..8] and drops its alpha byte rgba[11].
    for (std::size_t i = 0, n = static_cast<std::size_t>(image.width) * image.height; i < n; ++i) {
      std::memcpy(&rgb[i * 3], &image.rgba[i * 4], 3);
    }
    for (int y = 0; y < image.height; ++y)
      rows[y] = &rgb[static_cast<std::size_t>(y) * image.width * 3];
  }

  // "frame.png" is written as "frame.png.partial" first.
  std::filesystem::path temporary = file;
  temporary += ".partial";
  PngErrorState errors{};
  bool written = false;
  {
    FilePtr handle(std::fopen(temporary.c_str(), "wb"));
    if (!handle) {
      throw HostError("cannot create " + quoted(temporary) + ": " +
                      std::generic_category().message(errno));
    }
    WriteHandles h;
    h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
    // If the write struct is not created, info stays null, so the else branch reports both
    // allocation failures.
    if (h.png != nullptr) h.info = png_create_info_struct(h.png);
    if (h.info != nullptr) {
      written = writeWholeImage(h.png, h.info, handle.get(), static_cast<png_uint_32>(image.width),
                                static_cast<png_uint_32>(image.height),
                                withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, rows.data());
    } else {
      std::snprintf(errors.message, sizeof errors.message, "out of memory");
    }
    // fflush reports write errors held in the stdio buffer, such as a full disk, that libpng never
    // saw.
    if (written && std::fflush(handle.get()) != 0) {
      written = false;
      std::snprintf(errors.message, sizeof errors.message, "%s", std::strerror(errno));
    }
    // The stream is released and closed by hand because FileCloser ignores fclose's result. It is
    // released first so that it is not closed twice.
    std::FILE* raw = handle.release();
    // The && written keeps the first failure's message instead of overwriting it.
    if (std::fclose(raw) != 0 && written) {
      written = false;
      std::snprintf(errors.message, sizeof errors.message, "%s", std::strerror(errno));
    }
  }
  std::error_code ignored;
  if (!written) {
    // Removal errors are ignored so the message reports the original cause.
    std::filesystem::remove(temporary, ignored);
    throw HostError("cannot write PNG " + quoted(file) + ": " + errors.message);
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, file, renameError);
  if (renameError) {
    std::filesystem::remove(temporary, ignored);
    throw HostError("cannot rename " + quoted(temporary) + " to " + quoted(file) + ": " +
                    renameError.message());
  }
}

}  // namespace drelix::host
