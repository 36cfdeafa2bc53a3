#include <algorithm>
#include <cstdint>
#include <cstring>

#include "MemoryImageSources.h"

#include <jerror.h>

namespace {

// pub is the first member, so libjpeg's src pointer addresses the whole record.
JpegMemorySource* SourceOf(j_decompress_ptr decompressor) {
  return reinterpret_cast<JpegMemorySource*>(decompressor->src);
}

// A negative count left by a careless caller reads as no data at all.
std::int32_t BytesAvailable(const JpegMemorySource* source) {
  return std::max<std::int32_t>(source->bytesLeft, 0);
}

// A record that claims bytes but has no address to take them from is a fatal
// error: the decode leaves through error_exit rather than reading address 0.
boolean RefuseMissingData(j_decompress_ptr decompressor) {
  ERREXIT(decompressor, JERR_FILE_READ);
  return FALSE;  // reached only if the caller's error_exit returns
}

}  // namespace

// One source reads its memory once: a restart does not rewind nextByte.
void jpeg_mem_init_source(j_decompress_ptr decompressor) {
  SourceOf(decompressor)->startOfFile = TRUE;
}

boolean jpeg_mem_fill_input_buffer(j_decompress_ptr decompressor) {
  JpegMemorySource* source = SourceOf(decompressor);
  const std::int32_t count =
      std::min<std::int32_t>(BytesAvailable(source), sizeof(source->buffer));

  if (count > 0) {
    if (source->nextByte == nullptr) {
      return RefuseMissingData(decompressor);
    }
    std::memcpy(source->buffer, source->nextByte, static_cast<size_t>(count));
    source->nextByte += count;
    source->bytesLeft -= count;
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = static_cast<size_t>(count);
    source->startOfFile = FALSE;
    return TRUE;
  }

  // Empty data: report a suspension and let the caller decide.
  if (source->startOfFile) {
    return FALSE;
  }

  // Data used up before the image ended: an end-of-image marker lets libjpeg
  // finish the image instead of waiting for bytes that will never come.
  source->buffer[0] = 0xFF;
  source->buffer[1] = JPEG_EOI;
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = 2;
  source->startOfFile = FALSE;
  return TRUE;
}

void jpeg_mem_skip_input_data(j_decompress_ptr decompressor, long count) {
  if (count <= 0) {
    return;
  }
  JpegMemorySource* source = SourceOf(decompressor);
  jpeg_source_mgr& pub = source->pub;
  const size_t wanted = static_cast<size_t>(count);

  if (wanted <= pub.bytes_in_buffer) {
    pub.next_input_byte += wanted;
    pub.bytes_in_buffer -= wanted;
    return;
  }

  // The excess is passed over in memory without copying, stopping at the end
  // of the data; counted in size_t so that no count can overflow it.
  const size_t excess = wanted - pub.bytes_in_buffer;
  const std::int32_t available = BytesAvailable(source);
  const auto passed =
      static_cast<std::int32_t>(std::min(excess, static_cast<size_t>(available)));
  if (passed > 0 && source->nextByte == nullptr) {
    RefuseMissingData(decompressor);
    return;
  }
  source->nextByte += passed;
  source->bytesLeft = available - passed;
  // next_input_byte is left for the next fill to set.
  pub.bytes_in_buffer = 0;
}

void jpeg_mem_term_source(j_decompress_ptr) {}
