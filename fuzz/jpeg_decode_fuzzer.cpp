// Decodes arbitrary bytes as a JPEG held in memory, through JpegMemorySource
// and a JpegErrorManager whose jpeg_mem_error_exit long-jumps out, all the
// way to pixels. The declared size and the number of scans are bounded.
//
// The functions that set the jump point hold only plain data; every C++
// object lives in their caller.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "MemoryImageSources.h"

#include <jerror.h>

namespace {

constexpr JDIMENSION kMaxSide = 4096;
constexpr std::uint64_t kMaxPixels = 1 << 18;
// Progressive files can hold thousands of tiny scans; past this many the
// decode is stopped as a fatal error.
constexpr int kMaxScans = 200;

void KeepQuiet(j_common_ptr) {}

void StopAfterTooManyScans(j_common_ptr object) {
  if (object->is_decompressor == 0) return;
  auto* decompressor = reinterpret_cast<j_decompress_ptr>(object);
  if (decompressor->input_scan_number > kMaxScans) {
    object->err->msg_code = JERR_UNKNOWN_MARKER;
    object->err->error_exit(object);
  }
}

struct Decode {
  jpeg_decompress_struct decompressor{};
  JpegErrorManager errors{};
  JpegMemorySource source{};
  jpeg_progress_mgr progress{};
  bool created = false;
  ~Decode() {
    if (created) jpeg_destroy_decompress(&decompressor);
  }
};

void InstallMemorySource(Decode* decode, const std::uint8_t* data, std::int32_t size) {
  JpegMemorySource& source = decode->source;
  source.pub.init_source = jpeg_mem_init_source;
  source.pub.fill_input_buffer = jpeg_mem_fill_input_buffer;
  source.pub.skip_input_data = jpeg_mem_skip_input_data;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = jpeg_mem_term_source;
  source.pub.bytes_in_buffer = 0;
  source.pub.next_input_byte = nullptr;
  source.nextByte = data;
  source.bytesLeft = size;
  decode->decompressor.src = &source.pub;
}

// Reads the header and starts the decompressor. False on a fatal error, a
// suspension (empty data) or a size beyond the bounds.
bool Start(Decode* decode, const std::uint8_t* data, std::int32_t size) {
  jpeg_decompress_struct* decompressor = &decode->decompressor;
  if (setjmp(decode->errors.jumpBuffer)) return false;
  jpeg_create_decompress(decompressor);
  decode->created = true;
  InstallMemorySource(decode, data, size);
  decode->progress.progress_monitor = StopAfterTooManyScans;
  decompressor->progress = &decode->progress;
  if (jpeg_read_header(decompressor, TRUE) != JPEG_HEADER_OK) return false;
  if (decompressor->image_width > kMaxSide || decompressor->image_height > kMaxSide ||
      static_cast<std::uint64_t>(decompressor->image_width) * decompressor->image_height >
          kMaxPixels) {
    return false;
  }
  if (decompressor->jpeg_color_space == JCS_GRAYSCALE ||
      decompressor->jpeg_color_space == JCS_YCbCr || decompressor->jpeg_color_space == JCS_RGB) {
    decompressor->out_color_space = JCS_RGB;
  }
  return jpeg_start_decompress(decompressor) == TRUE;
}

bool ReadScanlines(Decode* decode, JSAMPROW row) {
  jpeg_decompress_struct* decompressor = &decode->decompressor;
  if (setjmp(decode->errors.jumpBuffer)) return false;
  while (decompressor->output_scanline < decompressor->output_height) {
    if (jpeg_read_scanlines(decompressor, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(decompressor);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  Decode decode;
  decode.decompressor.err = jpeg_std_error(&decode.errors.pub);
  decode.errors.pub.error_exit = jpeg_mem_error_exit;
  decode.errors.pub.output_message = KeepQuiet;
  if (!Start(&decode, data, static_cast<std::int32_t>(size))) return 0;

  const std::size_t rowBytes = static_cast<std::size_t>(decode.decompressor.output_width) *
                               static_cast<std::size_t>(decode.decompressor.output_components);
  std::vector<JSAMPLE> row(rowBytes > 0 ? rowBytes : 1);
  ReadScanlines(&decode, row.data());
  return 0;
}
