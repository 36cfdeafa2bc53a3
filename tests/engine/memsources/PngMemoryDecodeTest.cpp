/*
 * Tests DecodePng on a one-pixel image, an odd-sized flat image and a noise image spread over many
 * reads. A full encoding must round-trip exactly and be read to its last byte. Every prefix must
 * fail inside the read function without position passing the prefix length. Every single-byte
 * corruption must end in either an error message or an image of the original size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ExactHeapBytes.h"
#include "PngMemoryCodec.h"
#include "TestImages.h"

namespace {

struct PngCase {
  const char* name;
  RgbImage image;
};

class PngMemoryDecodeTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngMemoryDecodeTest, DecodesTheEncodedPixelsExactlyAndReadsEveryByte) {
  const RgbImage& original = GetParam().image;
  const std::vector<std::uint8_t> encoded = EncodePng(original);
  ASSERT_FALSE(encoded.empty());
  ExactHeapBytes data(encoded.data(), static_cast<std::uint32_t>(encoded.size()));
  PngMemoryBuffer buffer{data.data(), data.size, 0};

  RgbImage decoded;
  const PngDecodeOutcome outcome = DecodePng(&buffer, &decoded);
  ASSERT_TRUE(outcome.decoded) << outcome.error;
  EXPECT_EQ(decoded.width, original.width);
  EXPECT_EQ(decoded.height, original.height);
  EXPECT_EQ(decoded.pixels, original.pixels);
  // position equals size only if libpng read every byte of the encoding.
  EXPECT_EQ(buffer.position, buffer.size);
}

// Every prefix of the file runs out inside one of libpng's reads.
TEST_P(PngMemoryDecodeTest, EveryTruncationFailsInTheReadWithoutReadingPastTheData) {
  const std::vector<std::uint8_t> encoded = EncodePng(GetParam().image);
  ASSERT_FALSE(encoded.empty());
  // Lengths start at 0, so even an empty block is tried.
  for (std::uint32_t length = 0; length < encoded.size(); ++length) {
    ExactHeapBytes data(encoded.data(), length);
    PngMemoryBuffer buffer{data.data(), data.size, 0};
    RgbImage decoded;
    const PngDecodeOutcome outcome = DecodePng(&buffer, &decoded);
    ASSERT_FALSE(outcome.decoded) << "length " << length;
    // The message must be the read function's own, so each prefix fails by running out of data,
    // not through a format check.
    ASSERT_STREQ(outcome.error, "png_mem_read_func failed") << "length " << length;
    ASSERT_LE(buffer.position, length);
  }
}

TEST_P(PngMemoryDecodeTest, EveryCorruptByteEndsInAnErrorOrAnImageOfTheSameSize) {
  const RgbImage& original = GetParam().image;
  const std::vector<std::uint8_t> encoded = EncodePng(original);
  for (size_t at = 0; at < encoded.size(); ++at) {
    std::vector<std::uint8_t> corrupt = encoded;
    // XOR with 0xFF flips every bit of one byte.
    corrupt[at] ^= 0xFF;
    ExactHeapBytes data(corrupt.data(), static_cast<std::uint32_t>(corrupt.size()));
    PngMemoryBuffer buffer{data.data(), data.size, 0};
    RgbImage decoded;
    const PngDecodeOutcome outcome = DecodePng(&buffer, &decoded);
    if (outcome.decoded) {
      // A corrupt file may still decode, but it must not change the decoded size.
      EXPECT_EQ(decoded.pixels.size(), original.pixels.size()) << "byte " << at;
    } else {
      EXPECT_NE(outcome.error[0], '\0') << "byte " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, PngMemoryDecodeTest,
                         ::testing::Values(PngCase{"OnePixel", FlatImage(1, 1, 10, 200, 30)},
                                           PngCase{"FlatOddSize", FlatImage(7, 3, 255, 0, 128)},
                                           PngCase{"NoiseOverManyReads", NoiseImage(61, 47, 7)}),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                           return info.param.name;
                         });

}  // namespace
