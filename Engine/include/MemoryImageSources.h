/*
 * Callbacks with which libpng and libjpeg decode an image that lies whole in
 * memory. The engine never installs them itself: whoever decodes owns the
 * records and the data, and hands these routines to the libraries.
 *
 * Plain C interface.
 */
#ifndef TAMSOR_DRELIX_MEMORY_IMAGE_SOURCES_H
#define TAMSOR_DRELIX_MEMORY_IMAGE_SOURCES_H

/* jpeglib.h needs FILE and size_t declared before it. */
#include <stdint.h>
#include <stdio.h>
#include <setjmp.h>

#include <jpeglib.h>
#include <png.h>

#include "TamsorDrelixLiteLib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Source of one PNG decode; its address is libpng's I/O pointer. The data is
 * the caller's, only read, and must outlive the decode. */
typedef struct PngMemoryBuffer {
  const unsigned char* data;
  uint32_t size;     /* bytes at data */
  uint32_t position; /* bytes handed to libpng so far; starts at 0 */
} PngMemoryBuffer;

/* libjpeg source manager over a block of memory. pub comes first so that the
 * decompressor's src pointer is also a pointer to the whole record. */
typedef struct JpegMemorySource {
  struct jpeg_source_mgr pub;
  int32_t bytesLeft;             /* memory bytes not yet moved into buffer */
  const JOCTET* nextByte;        /* next memory byte to move into buffer */
  boolean startOfFile;           /* no byte supplied since init_source */
  JOCTET buffer[4096];           /* what libjpeg reads from */
} JpegMemorySource;

/* libjpeg error manager whose error_exit returns to jumpBuffer with 1. The
 * message code and parameters stay in pub for the code at the jump target. */
typedef struct JpegErrorManager {
  struct jpeg_error_mgr pub;
  jmp_buf jumpBuffer;
} JpegErrorManager;

/* libpng read-data function over the PngMemoryBuffer at png_get_io_ptr. A
 * read of more bytes than remain, or a missing buffer, raises
 * "png_mem_read_func failed" through png_error. */
DRELIX_ENGINE_API void png_mem_read_func(png_structp png, png_bytep destination,
                                         size_t length);

/* The source manager's method slots; resync_to_restart takes libjpeg's
 * jpeg_resync_to_restart. */
DRELIX_ENGINE_API void jpeg_mem_init_source(j_decompress_ptr decompressor);
DRELIX_ENGINE_API boolean jpeg_mem_fill_input_buffer(j_decompress_ptr decompressor);
DRELIX_ENGINE_API void jpeg_mem_skip_input_data(j_decompress_ptr decompressor, long count);
DRELIX_ENGINE_API void jpeg_mem_term_source(j_decompress_ptr decompressor);

/* error_exit of a JpegErrorManager: longjmp(jumpBuffer, 1). */
DRELIX_ENGINE_API __attribute__((noreturn)) void jpeg_mem_error_exit(j_common_ptr object);

#ifdef __cplusplus
}
#endif

#endif
