// JPEG encoding into memory with libjpeg, and a decode driver that reads
// through a JpegMemorySource (or, for reference, libjpeg's own memory source).
#pragma once

#include <cstdint>
#include <vector>

#include "MemoryImageSources.h"
#include "TestImages.h"

// RGB JPEG of the image; when appPayload is given, an APP3 marker carrying it
// is written after the file header.
std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, int quality,
                                     const std::vector<std::uint8_t>* appPayload = nullptr);

enum class JpegSourceKind { MemorySource, LibrarySource };

enum class JpegDecodeStatus { Decoded, Suspended, Failed, TooLarge };

struct JpegDecodeOutcome {
  JpegDecodeStatus status = JpegDecodeStatus::Failed;
  int jumpValue = 0;    // what setjmp returned after a fatal error
  int messageCode = 0;  // libjpeg's code for that error
  long warnings = 0;
  bool startOfFile = false;  // JpegMemorySource state when the decode ended
};

// Decodes to RGB. Images over a megabyte are refused so that corrupt headers
// cannot ask for huge buffers.
JpegDecodeOutcome DecodeJpeg(const std::uint8_t* data, std::uint32_t size, JpegSourceKind kind,
                             RgbImage* image);
