/*
 * Encodes an RgbImage to JPEG in memory and decodes JPEG bytes back, either through a
 * hand-installed JpegMemorySource or libjpeg's jpeg_mem_src. Each public function
 * value-initialises a records struct on its own stack and hands it to an inner function that calls
 * setjmp, so a fatal libjpeg error jumps back there. The inner function then destroys the codec
 * object, and the outer one reads the results from records afterwards. Decoding reports how it
 * ended through a JpegDecodeOutcome.
 */
#include "JpegMemoryCodec.h"

#include <cstdlib>

namespace {

// Cap on width * height * 3 bytes, 1048576; see the check in DecodeInto.
constexpr JDIMENSION kMaxDecodedBytes = 1u << 20;

// Given to output_message so that warnings and errors print nothing during a decode.
void StayQuiet(j_common_ptr) {}

void InstallMemorySource(j_decompress_ptr decompressor, JpegMemorySource* source,
                         const std::uint8_t* data, std::uint32_t size) {
  source->pub.init_source = jpeg_mem_init_source;
  source->pub.fill_input_buffer = jpeg_mem_fill_input_buffer;
  source->pub.skip_input_data = jpeg_mem_skip_input_data;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = jpeg_mem_term_source;
  // An empty buffer makes libjpeg ask fill_input_buffer for the first bytes.
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  source->nextByte = data;
  source->bytesLeft = static_cast<std::int32_t>(size);
  decompressor->src = &source->pub;
}

// Everything a long jump could leave half-changed lives with the caller,
// behind a pointer; the jumps land in EncodeInto and DecodeInto.
struct EncodeRecords {
  jpeg_compress_struct compressor;
  JpegErrorManager errors;
  unsigned char* encoded;  // malloc'ed by jpeg_mem_dest
  unsigned long encodedSize;
};

struct DecodeRecords {
  jpeg_decompress_struct decompressor;
  JpegErrorManager errors;
  JpegMemorySource source;
};

bool EncodeInto(const RgbImage& image, int quality, const std::vector<std::uint8_t>* appPayload,
                EncodeRecords* records) {
  jpeg_compress_struct* compressor = &records->compressor;
  compressor->err = jpeg_std_error(&records->errors.pub);
  records->errors.pub.error_exit = jpeg_mem_error_exit;
  // Nonzero after a fatal error jumps back; encoded may already be allocated by then, and
  // EncodeJpeg frees it.
  if (setjmp(records->errors.jumpBuffer)) {
    jpeg_destroy_compress(compressor);
    return false;
  }
  jpeg_create_compress(compressor);
  jpeg_mem_dest(compressor, &records->encoded, &records->encodedSize);
  compressor->image_width = image.width;
  compressor->image_height = image.height;
  compressor->input_components = 3;
  compressor->in_color_space = JCS_RGB;
  jpeg_set_defaults(compressor);
  jpeg_set_quality(compressor, quality, TRUE);
  jpeg_start_compress(compressor, TRUE);
  // Written between jpeg_start_compress and the first scanline, where libjpeg accepts markers.
  if (appPayload != nullptr) {
    jpeg_write_marker(compressor, JPEG_APP0 + 3, appPayload->data(),
                      static_cast<unsigned int>(appPayload->size()));
  }
  while (compressor->next_scanline < compressor->image_height) {
    // Row n starts at n * width * 3; for width 10, row 2 starts at byte 60.
    JSAMPROW row = const_cast<JSAMPROW>(
        image.pixels.data() + static_cast<size_t>(compressor->next_scanline) * image.width * 3);
    jpeg_write_scanlines(compressor, &row, 1);
  }
  jpeg_finish_compress(compressor);
  jpeg_destroy_compress(compressor);
  return true;
}

void DecodeInto(const std::uint8_t* data, std::uint32_t size, JpegSourceKind kind,
                RgbImage* image, DecodeRecords* records, JpegDecodeOutcome* outcome) {
  jpeg_decompress_struct* decompressor = &records->decompressor;
  decompressor->err = jpeg_std_error(&records->errors.pub);
  records->errors.pub.error_exit = jpeg_mem_error_exit;
  records->errors.pub.output_message = StayQuiet;
  // A jump with value 1 is told apart from any other value in jumpValue.
  switch (setjmp(records->errors.jumpBuffer)) {
    case 0:
      break;
    case 1:
      outcome->status = JpegDecodeStatus::Failed;
      outcome->jumpValue = 1;
      jpeg_destroy_decompress(decompressor);
      return;
    default:
      outcome->status = JpegDecodeStatus::Failed;
      outcome->jumpValue = -1;
      jpeg_destroy_decompress(decompressor);
      return;
  }
  jpeg_create_decompress(decompressor);
  if (kind == JpegSourceKind::MemorySource) {
    InstallMemorySource(decompressor, &records->source, data, size);
  } else {
    jpeg_mem_src(decompressor, data, size);
  }

  // With require_image TRUE, any result other than JPEG_HEADER_OK is a suspension for lack of
  // data.
  if (jpeg_read_header(decompressor, TRUE) != JPEG_HEADER_OK) {
    outcome->status = JpegDecodeStatus::Suspended;
    jpeg_destroy_decompress(decompressor);
    return;
  }
  decompressor->out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(decompressor);
  const JDIMENSION width = decompressor->output_width;
  const JDIMENSION height = decompressor->output_height;
  // Divides instead of multiplying so that no product can overflow; width 1000 allows a height up
  // to 349, since 1048576 / 3 = 349525 and 349525 / 1000 = 349.
  if (height > kMaxDecodedBytes / 3 / width) {
    outcome->status = JpegDecodeStatus::TooLarge;
    jpeg_destroy_decompress(decompressor);
    return;
  }
  // Stays Suspended unless every row is read and finishing succeeds.
  outcome->status = JpegDecodeStatus::Suspended;
  if (jpeg_start_decompress(decompressor)) {
    image->width = width;
    image->height = height;
    // Zero-filled so that rows never read stay 0.
    image->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
    while (decompressor->output_scanline < height) {
      JSAMPROW row =
          image->pixels.data() + static_cast<size_t>(decompressor->output_scanline) * width * 3;
      if (jpeg_read_scanlines(decompressor, &row, 1) == 0) {
        break;  // suspended
      }
    }
    if (decompressor->output_scanline == height && jpeg_finish_decompress(decompressor)) {
      outcome->status = JpegDecodeStatus::Decoded;
    }
  }
  jpeg_destroy_decompress(decompressor);
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, int quality,
                                     const std::vector<std::uint8_t>* appPayload) {
  // Value-initialised so that encoded starts null and the std::free below is harmless when no
  // buffer was made.
  EncodeRecords records{};
  std::vector<std::uint8_t> out;
  if (EncodeInto(image, quality, appPayload, &records)) {
    out.assign(records.encoded, records.encoded + records.encodedSize);
  }
  std::free(records.encoded);
  return out;
}

JpegDecodeOutcome DecodeJpeg(const std::uint8_t* data, std::uint32_t size, JpegSourceKind kind,
                             RgbImage* image) {
  DecodeRecords records{};
  JpegDecodeOutcome outcome;
  DecodeInto(data, size, kind, image, &records, &outcome);
  outcome.messageCode = records.errors.pub.msg_code;
  outcome.warnings = records.errors.pub.num_warnings;
  // With LibrarySource the memory source is never installed, so this reads the zeroed field and
  // gives false.
  outcome.startOfFile = records.source.startOfFile != FALSE;
  return outcome;
}
