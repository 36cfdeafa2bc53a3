/*
 * Tests whole-image JPEG decoding through the memory source by calling DecodeJpeg on a heap copy
 * of the encoded bytes, cut to a chosen length. The cases are flat colours with and without an
 * APP3 segment, a pixel-for-pixel match against the LibrarySource decode, empty input, non-JPEG
 * input, every truncation length and every single-byte corruption. Each result is judged from
 * JpegDecodeOutcome: the status, the warning count, the value setjmp returned and libjpeg's
 * message code.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jerror.h>

#include "ExactHeapBytes.h"
#include "JpegMemoryCodec.h"
#include "TestImages.h"

namespace {

// The length lets a test hand over only a prefix of encoded. ExactHeapBytes copies that many
// bytes, and the decoder is given data.size as the count, so the source never sees the bytes
// beyond the cut.
JpegDecodeOutcome DecodeThroughMemorySource(const std::vector<std::uint8_t>& encoded,
                                            RgbImage* image, std::uint32_t length) {
  ExactHeapBytes data(encoded.data(), length);
  return DecodeJpeg(data.data(), data.size, JpegSourceKind::MemorySource, image);
}

JpegDecodeOutcome DecodeThroughMemorySource(const std::vector<std::uint8_t>& encoded,
                                            RgbImage* image) {
  // Whole-input form: the length is the full vector size.
  return DecodeThroughMemorySource(encoded, image, static_cast<std::uint32_t>(encoded.size()));
}

// Pixels are interleaved RGB, so byte i belongs to channel i % 3. For example, byte 7 is the green
// of pixel 2 and is compared with rgb[1]. The subtraction is done in int, so std::abs sees
// negative differences, and ASSERT stops at the first byte out of tolerance.
void ExpectFlatColour(const RgbImage& image, const std::uint8_t (&rgb)[3], int tolerance) {
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    ASSERT_LE(std::abs(image.pixels[i] - rgb[i % 3]), tolerance) << "byte " << i;
  }
}

// One flat-colour case: the image size, the colour and how many payload bytes go into an APP3
// segment.
struct FlatCase {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t rgb[3];
  std::uint32_t appPayloadBytes;  // 0: no APP3 marker
};

class JpegFlatDecodeTest : public ::testing::TestWithParam<FlatCase> {};

// An APP3 marker is skipped by libjpeg through skip_input_data; a long one
// reaches past the first buffer into the memory data.
TEST_P(JpegFlatDecodeTest, DecodesTheColourWithinRounding) {
  const FlatCase& flat = GetParam();
  const RgbImage original =
      FlatImage(flat.width, flat.height, flat.rgb[0], flat.rgb[1], flat.rgb[2]);
  // The filler payload is handed to the encoder only when it is nonempty, so the zero cases carry
  // no APP3 segment.
  const std::vector<std::uint8_t> payload(flat.appPayloadBytes, 0x5A);
  const std::vector<std::uint8_t> encoded =
      EncodeJpeg(original, 95, flat.appPayloadBytes > 0 ? &payload : nullptr);
  // The stream must be longer than the payload, which shows that the payload was written into it.
  ASSERT_GT(encoded.size(), flat.appPayloadBytes);

  RgbImage decoded;
  const JpegDecodeOutcome outcome = DecodeThroughMemorySource(encoded, &decoded);
  ASSERT_EQ(outcome.status, JpegDecodeStatus::Decoded) << "message " << outcome.messageCode;
  EXPECT_EQ(outcome.warnings, 0);
  EXPECT_EQ(decoded.width, flat.width);
  EXPECT_EQ(decoded.height, flat.height);
  // A tolerance of 3 per channel absorbs the rounding of a quality-95 encode of a flat colour.
  ExpectFlatColour(decoded, flat.rgb, 3);
}

// The lambda turns each case name into the test name. 9000 payload bytes exceed the 4096-byte
// buffer the source fills, so the skip has to carry on into the memory data; 1000 bytes fit within
// the first fill.
INSTANTIATE_TEST_SUITE_P(
    , JpegFlatDecodeTest,
    ::testing::Values(FlatCase{"OneBlock", 8, 8, {200, 80, 30}, 0},
                      FlatCase{"OddSize", 37, 23, {12, 240, 128}, 0},
                      FlatCase{"MarkerWithinFirstBuffer", 16, 16, {90, 90, 200}, 1000},
                      FlatCase{"MarkerPastFirstBuffer", 16, 16, {90, 90, 200}, 9000}),
    [](const ::testing::TestParamInfo<FlatCase>& info) { return info.param.name; });

// libjpeg's own memory source is the reference: the same bytes must give the
// same pixels, over many buffer fills.
TEST(JpegMemoryDecodeTest, MatchesLibjpegsOwnMemorySourceOverManyFills) {
  const std::vector<std::uint8_t> encoded = EncodeJpeg(NoiseImage(96, 96, 11), 100);
  // More than 12288 bytes means the source must refill its 4096-byte buffer at least four times.
  ASSERT_GT(encoded.size(), 3u * 4096u);

  RgbImage reference;
  ASSERT_EQ(DecodeJpeg(encoded.data(), static_cast<std::uint32_t>(encoded.size()),
                       JpegSourceKind::LibrarySource, &reference)
                .status,
            JpegDecodeStatus::Decoded);
  RgbImage decoded;
  ASSERT_EQ(DecodeThroughMemorySource(encoded, &decoded).status, JpegDecodeStatus::Decoded);
  EXPECT_EQ(decoded.width, 96u);
  EXPECT_EQ(decoded.height, 96u);
  // The pixels must match byte for byte, not just within rounding.
  EXPECT_EQ(decoded.pixels, reference.pixels);
}

TEST(JpegMemoryDecodeTest, EmptyDataSuspendsTheHeaderRead) {
  RgbImage decoded;
  // Zero bytes: the source's first fill returns FALSE, so the header read suspends and startOfFile
  // stays set.
  const JpegDecodeOutcome outcome = DecodeThroughMemorySource({}, &decoded, 0);
  EXPECT_EQ(outcome.status, JpegDecodeStatus::Suspended);
  EXPECT_TRUE(outcome.startOfFile);
}

TEST(JpegMemoryDecodeTest, DataThatIsNotAJpegReturnsThroughTheJumpBufferWithOne) {
  const char text[] = "certainly not a JPEG";
  // sizeof - 1 drops the terminating NUL, so only the text's characters are decoded.
  const std::vector<std::uint8_t> bytes(text, text + sizeof(text) - 1);
  RgbImage decoded;
  const JpegDecodeOutcome outcome = DecodeThroughMemorySource(bytes, &decoded);
  EXPECT_EQ(outcome.status, JpegDecodeStatus::Failed);
  // The text has no start-of-image marker, so libjpeg raises JERR_NO_SOI and the error exit
  // returns through the jump buffer with 1.
  EXPECT_EQ(outcome.jumpValue, 1);
  EXPECT_EQ(outcome.messageCode, JERR_NO_SOI);
}

// Offset just past the start-of-scan segment: from there on a cut leaves a
// complete header and libjpeg finishes the image at the supplied marker.
size_t EndOfScanHeader(const std::vector<std::uint8_t>& encoded) {
  // The segment length is a big-endian 16-bit value after the two marker bytes, and it counts its
  // own two bytes. For example, FF DA at i = 600 with length bytes 00 0C gives 600 + 2 + 12 = 614.
  // The bound i + 3 < size keeps both length bytes in range; if no marker is found the full size
  // is returned, which the test rejects.
  constexpr std::uint8_t kStartOfScan = 0xDA;
  for (size_t i = 0; i + 3 < encoded.size(); ++i) {
    if (encoded[i] == 0xFF && encoded[i + 1] == kStartOfScan) {
      return i + 2 + (static_cast<size_t>(encoded[i + 2]) << 8 | encoded[i + 3]);
    }
  }
  return encoded.size();
}

TEST(JpegMemoryDecodeTest, EveryTruncationFailsCleanlyOrEndsTheImageEarly) {
  const std::vector<std::uint8_t> encoded = EncodeJpeg(NoiseImage(16, 16, 5), 90);
  const size_t scanStart = EndOfScanHeader(encoded);
  ASSERT_LT(scanStart, encoded.size());

  // Lengths run from 1 to size - 1, so every proper nonempty prefix is tried.
  for (std::uint32_t length = 1; length < encoded.size(); ++length) {
    RgbImage decoded;
    const JpegDecodeOutcome outcome = DecodeThroughMemorySource(encoded, &decoded, length);
    // Once the scan header is complete, the source's end-of-image marker lets libjpeg finish, and
    // the full 16 × 16 × 3 pixel buffer is still produced. Before that point a cut header must end
    // in an error, not a suspension.
    if (length >= scanStart) {
      ASSERT_EQ(outcome.status, JpegDecodeStatus::Decoded) << "length " << length;
      ASSERT_EQ(decoded.pixels.size(), 16u * 16u * 3u);
    } else {
      ASSERT_NE(outcome.status, JpegDecodeStatus::Suspended) << "length " << length;
    }
  }
}

TEST(JpegMemoryDecodeTest, EveryCorruptByteDecodesOrFailsThroughTheJumpBuffer) {
  const std::vector<std::uint8_t> encoded = EncodeJpeg(NoiseImage(16, 16, 5), 90);
  for (size_t at = 0; at < encoded.size(); ++at) {
    std::vector<std::uint8_t> corrupt = encoded;
    // XOR with 0xFF flips every bit of the one byte at position at.
    corrupt[at] ^= 0xFF;
    RgbImage decoded;
    const JpegDecodeOutcome outcome = DecodeThroughMemorySource(corrupt, &decoded);
    // A failure must come through the jump buffer with 1, and any other result must not be a
    // suspension.
    if (outcome.status == JpegDecodeStatus::Failed) {
      EXPECT_EQ(outcome.jumpValue, 1) << "byte " << at;
    } else {
      EXPECT_NE(outcome.status, JpegDecodeStatus::Suspended) << "byte " << at;
    }
  }
}

}  // namespace
