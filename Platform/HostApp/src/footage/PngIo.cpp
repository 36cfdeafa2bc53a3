#include "HostApp/PngIo.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "HostApp/FrameFile.h"
#include "HostApp/HostError.h"
#include "HostApp/TemporaryFile.h"

namespace drelix::host {
namespace {

// libpng reports errors by longjmp. The functions that call setjmp below, and
// the I/O callbacks libpng calls, hold only plain C data in their frames, so
// the jump never skips a destructor; every C++ object is created by their
// callers.
struct PngErrorState {
  char message[256];
  bool outOfMemory;  // an allocation libpng (or zlib through it) asked for failed
};

// The system's text for an error number; unlike strerror, safe on the
// worker threads that read and write frames.
std::string systemReason(int error) { return std::generic_category().message(error); }

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  if (state != nullptr && state->message[0] == '\0') {
    std::snprintf(state->message, sizeof state->message, "%s",
                  message != nullptr ? message : "unknown error");
  }
  std::longjmp(png_jmpbuf(png), 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// libpng's allocations, noted when one fails: libpng reports that in words of
// its own ("insufficient memory"), which tell nothing reliable by their text.
png_voidp pngAllocate(png_structp png, png_alloc_size_t bytes) {
  png_voidp block = std::malloc(bytes);
  if (block == nullptr) static_cast<PngErrorState*>(png_get_mem_ptr(png))->outOfMemory = true;
  return block;
}

void pngFree(png_structp, png_voidp block) { std::free(block); }

struct ReadHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadHandles() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

// Reads through stdio, telling a file that ends early from a read the system
// refused (libpng's own reader calls both "Read Error").
struct FileSource {
  std::FILE* file;
  PngErrorState* errors;
};

void sourceRead(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<FileSource*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, source->file) == length) return;
  const bool refused = std::ferror(source->file) != 0;
  const int error = errno;
  std::snprintf(source->errors->message, sizeof source->errors->message, "%s",
                refused ? systemReason(error).c_str() : "the file ends early (truncated?)");
  if (refused && error == ENOMEM) source->errors->outOfMemory = true;
  png_error(png, "read failed");
}

// Reads the header and sets the transforms that give 8-bit RGBA rows.
bool readHeaderAsRgba(png_structp png, png_infop info, FileSource* source, png_uint_32* width,
                      png_uint_32* height, png_size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, sourceRead);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  // A chunk may claim up to 2 GB; no chunk an image needs comes near 8 MB,
  // so a larger claim is refused before libpng allocates for it. libpng
  // reports that as a "benign" error, which a reader only warns about
  // unless told otherwise.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_benign_errors(png, 0);
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);

  png_set_expand(png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool readRowsAndEnd(png_structp png, png_infop info, png_bytepp rows) {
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

// Compressed bytes gathered into large writes to the file descriptor.
struct FdSink {
  int fd;
  unsigned char* buffer;
  std::size_t capacity;
  std::size_t used;
  PngErrorState* errors;
};

bool flushSink(FdSink* sink) {
  std::size_t done = 0;
  while (done < sink->used) {
    const ssize_t n = ::write(sink->fd, sink->buffer + done, sink->used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::snprintf(sink->errors->message, sizeof sink->errors->message, "%s",
                    systemReason(n < 0 ? errno : EIO).c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  sink->used = 0;
  return true;
}

void sinkWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<FdSink*>(png_get_io_ptr(png));
  while (length > 0) {
    if (sink->used == sink->capacity && !flushSink(sink)) png_error(png, "write failed");
    const std::size_t n = std::min(length, sink->capacity - sink->used);
    std::memcpy(sink->buffer + sink->used, data, n);
    sink->used += n;
    data += n;
    length -= n;
  }
}

void sinkFlush(png_structp) {}

using RowFiller = std::function<void(int, std::uint8_t*)>;

bool writeWholeImage(png_structp png, png_infop info, FdSink* sink, png_uint_32 width,
                     png_uint_32 height, int colorType, int level, const RowFiller* fillRow,
                     png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, sinkWrite, sinkFlush);
  png_set_compression_level(png, level);
  if (level == 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  if (level == 1) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y) {
    (*fillRow)(static_cast<int>(y), row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

}  // namespace

void readPngInto(const std::filesystem::path& file, const PngRowsFor& prepare) {
  const FilePtr handle = openFrameFile(file);
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, handle.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    throw HostError(quoted(file) + " is not a PNG file");
  }

  PngErrorState errors{};
  ReadHandles h;
  h.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning,
                                   &errors, pngAllocate, pngFree);
  if (h.png != nullptr) h.info = png_create_info_struct(h.png);
  if (h.info == nullptr) throw OutOfMemoryError("out of memory reading " + quoted(file));
  png_set_sig_bytes(h.png, sizeof signature);
  // A failure for memory need not happen again: the frame may be read again.
  auto cannotRead = [&] {
    const std::string message = "cannot read PNG " + quoted(file) + ": " + errors.message;
    if (errors.outOfMemory) throw OutOfMemoryError(message);
    throw HostError(message);
  };

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  png_size_t rowBytes = 0;
  FileSource source{handle.get(), &errors};
  if (!readHeaderAsRgba(h.png, h.info, &source, &width, &height, &rowBytes)) cannotRead();
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    throw HostError("PNG " + quoted(file) + " is " + std::to_string(width) + " x " +
                    std::to_string(height) + ", larger than the " + std::to_string(kMaxImageSide) +
                    " pixels per side accepted");
  }
  if (rowBytes != static_cast<png_size_t>(width) * 4) {
    throw HostError("PNG " + quoted(file) + " could not be converted to 8-bit RGBA");
  }
  std::vector<std::uint8_t*> rows = prepare(static_cast<int>(width), static_cast<int>(height));
  if (rows.size() != height) throw HostError("no rows to read " + quoted(file) + " into");
  if (!readRowsAndEnd(h.png, h.info, rows.data())) cannotRead();
}

RgbaImage readPng(const std::filesystem::path& file) {
  RgbaImage image;
  readPngInto(file, [&image](int width, int height) {
    image = RgbaImage(width, height);
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = image.pixel(0, y);
    return rows;
  });
  return image;
}

void encodePng(int fd, int width, int height, bool withAlpha, const RowFiller& fillRow,
               const PngSettings& settings, const std::filesystem::path& shownName) {
  checkedImageBytes(width, height, 4);
  if (settings.level < 0 || settings.level > 9) throw HostError("PNG compression must be 0..9");
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
  std::vector<unsigned char> buffer(256 * 1024);
  PngErrorState errors{};
  FdSink sink{fd, buffer.data(), buffer.size(), 0, &errors};
  WriteHandles h;
  h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
  if (h.png != nullptr) h.info = png_create_info_struct(h.png);
  if (h.info == nullptr) throw HostError("out of memory writing " + quoted(shownName));
  const bool written = writeWholeImage(h.png, h.info, &sink, static_cast<png_uint_32>(width),
                                       static_cast<png_uint_32>(height),
                                       withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                                       settings.level, &fillRow, row.data()) &&
                       flushSink(&sink);
  if (!written) throw HostError("cannot write " + quoted(shownName) + ": " + errors.message);
}

void writePng(const std::filesystem::path& file, const RgbaImage& image, bool withAlpha,
              const PngSettings& settings) {
  checkedImageBytes(image.width, image.height, 4);
  if (image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    throw HostError("image for " + quoted(file) + " holds the wrong number of bytes");
  }
  TemporaryFile temporary(file);
  encodePng(
      temporary.fd(), image.width, image.height, withAlpha,
      [&](int y, std::uint8_t* row) {
        const std::uint8_t* src = image.pixel(0, y);
        if (withAlpha) {
          std::memcpy(row, src, static_cast<std::size_t>(image.width) * 4);
          return;
        }
        for (int x = 0; x < image.width; ++x) std::memcpy(row + x * 3, src + x * 4, 3);
      },
      settings, file);
  temporary.commit(true);
}

}  // namespace drelix::host
