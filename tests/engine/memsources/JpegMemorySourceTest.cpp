/*
 * Unit tests for the memory-source callbacks, called directly without running a decode. The
 * fixture wires a JpegMemorySource and a JpegErrorManager into a zero-initialised decompressor
 * over patterned bytes. It then checks the public buffer fields together with nextByte, bytesLeft
 * and startOfFile. The cases are 4096-byte fills followed by an endless end-of-image marker, empty
 * data, re-initialisation that does not rewind, skips through the buffer and then the memory, the
 * error exit's long jump, and records with no data address.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <jerror.h>

#include "ExactHeapBytes.h"
#include "MemoryImageSources.h"

namespace {

// A byte pattern in which every offset is told apart from its neighbours.
std::vector<std::uint8_t> PatternBytes(std::uint32_t count) {
  // 251 is prime and 7 is coprime to it, so values repeat only every 251 bytes, and neighbours
  // differ by 7 mod 251. For example, i = 0 gives 3, i = 1 gives 10, and i = 36 gives 255 % 251 =
  // 4.
  std::vector<std::uint8_t> bytes(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
  }
  return bytes;
}

// The routines only touch the decompressor's src and err, so a zeroed
// decompressor with those two set is all they need.
class JpegMemorySourceTest : public ::testing::Test {
 protected:
  // The pattern is kept as a member so tests can compare the filled buffer with it. The error
  // manager is wired before the source, and init_source runs last, after nextByte and bytesLeft
  // already describe the data.
  void Attach(std::uint32_t count) {
    pattern = PatternBytes(count);
    data = std::make_unique<ExactHeapBytes>(pattern.data(), count);
    decompressor.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpeg_mem_error_exit;
    decompressor.src = &source.pub;
    source.pub.init_source = jpeg_mem_init_source;
    source.pub.fill_input_buffer = jpeg_mem_fill_input_buffer;
    source.pub.skip_input_data = jpeg_mem_skip_input_data;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = jpeg_mem_term_source;
    source.pub.bytes_in_buffer = 0;
    source.pub.next_input_byte = nullptr;
    source.nextByte = data->data();
    // bytesLeft is signed 32-bit, so the count is cast to match.
    source.bytesLeft = static_cast<std::int32_t>(count);
    jpeg_mem_init_source(&decompressor);
  }

  boolean Fill() { return jpeg_mem_fill_input_buffer(&decompressor); }

  // Offset of nextByte in the data.
  std::ptrdiff_t Consumed() const { return source.nextByte - data->data(); }

  // A fill past the end must put the two bytes FF D9 into the source's own buffer and point
  // libjpeg at them.
  void ExpectEndOfImageMarker() {
    ASSERT_EQ(Fill(), TRUE);
    ASSERT_EQ(source.pub.bytes_in_buffer, 2u);
    ASSERT_EQ(source.pub.next_input_byte, source.buffer);
    EXPECT_EQ(source.buffer[0], 0xFF);
    EXPECT_EQ(source.buffer[1], 0xD9);
  }

  // What setjmp returned: 0 when the action came back normally.
  int JumpValueOf(void (*action)(j_decompress_ptr)) {
    switch (setjmp(errors.jumpBuffer)) {
      case 0:
        break;
      case 1:
        return 1;
      default:
        return -1;
    }
    action(&decompressor);
    return 0;
  }

  std::vector<std::uint8_t> pattern;
  std::unique_ptr<ExactHeapBytes> data;
  jpeg_decompress_struct decompressor{};
  JpegErrorManager errors{};
  JpegMemorySource source{};
};

// A repeated fill on empty data keeps returning FALSE, and startOfFile is never cleared.
TEST_F(JpegMemorySourceTest, EmptyDataSuspendsAndStaysAtTheStartOfTheFile) {
  Attach(0);
  EXPECT_EQ(Fill(), FALSE);
  EXPECT_EQ(source.startOfFile, TRUE);
  EXPECT_EQ(source.pub.bytes_in_buffer, 0u);
  EXPECT_EQ(Fill(), FALSE);
}

TEST_F(JpegMemorySourceTest, FillsWholeBuffersThenTheRestThenTheEndOfImageMarkerForever) {
  // 4097 bytes is one full 4096-byte buffer plus a single byte.
  Attach(4097);
  ASSERT_EQ(Fill(), TRUE);
  EXPECT_EQ(source.startOfFile, FALSE);
  ASSERT_EQ(source.pub.bytes_in_buffer, 4096u);
  EXPECT_EQ(source.pub.next_input_byte, source.buffer);
  EXPECT_EQ(0, std::memcmp(source.buffer, pattern.data(), 4096));
  EXPECT_EQ(source.bytesLeft, 1);

  // The second fill delivers only the one remaining byte, which is pattern[4096].
  ASSERT_EQ(Fill(), TRUE);
  ASSERT_EQ(source.pub.bytes_in_buffer, 1u);
  EXPECT_EQ(source.buffer[0], pattern[4096]);
  EXPECT_EQ(source.bytesLeft, 0);
  EXPECT_EQ(Consumed(), 4097);

  // Every later fill supplies the marker again without moving nextByte, so Consumed stays at 4097.
  for (int call = 0; call < 3; ++call) {
    ExpectEndOfImageMarker();
  }
  EXPECT_EQ(Consumed(), 4097);
}

TEST_F(JpegMemorySourceTest, InitSourceDoesNotRewind) {
  Attach(10);
  // All 10 bytes fit in one fill. Re-initialising sets startOfFile again but leaves nextByte and
  // bytesLeft where they were.
  ASSERT_EQ(Fill(), TRUE);
  jpeg_mem_init_source(&decompressor);
  EXPECT_EQ(source.startOfFile, TRUE);
  EXPECT_EQ(source.bytesLeft, 0);
  // Used-up data with startOfFile set is indistinguishable from empty data.
  EXPECT_EQ(Fill(), FALSE);
}

// One skip scenario and where it must leave the buffer and the memory position.
struct SkipCase {
  const char* name;
  long count;
  size_t bufferAfter;  // bytes_in_buffer after the skip
  std::int32_t passedInMemory;  // how far nextByte moves
};

// 5000 bytes, one fill of 4096 of which 40 are left unread: 904 remain in memory.
class JpegSkipTest : public JpegMemorySourceTest, public ::testing::WithParamInterface<SkipCase> {};

// A skip of count c takes up to 40 bytes from the buffer and the rest from memory, capped at the
// 904 bytes left. For example, c = 100 empties the buffer and moves nextByte by 60, leaving 844
// bytes; c = 945 would need 905 bytes and stops at 904.
TEST_P(JpegSkipTest, MovesThroughTheBufferThenTheMemoryButNeverPastTheEnd) {
  const SkipCase& skip = GetParam();
  Attach(5000);
  ASSERT_EQ(Fill(), TRUE);
  // This makes it look as if libjpeg has read 4056 of the 4096 buffered bytes.
  source.pub.next_input_byte = source.buffer + 4056;
  source.pub.bytes_in_buffer = 40;

  jpeg_mem_skip_input_data(&decompressor, skip.count);

  EXPECT_EQ(source.pub.bytes_in_buffer, skip.bufferAfter);
  EXPECT_EQ(Consumed(), 4096 + skip.passedInMemory);
  EXPECT_EQ(source.bytesLeft, 904 - skip.passedInMemory);
  if (skip.bufferAfter > 0) {
    // next_input_byte moves forward by the bytes skipped: WithinTheBuffer gives 4056 + 40 - 30 =
    // 4066.
    const std::ptrdiff_t bufferOffset = 4056 + 40 - static_cast<std::ptrdiff_t>(skip.bufferAfter);
    EXPECT_EQ(source.pub.next_input_byte, source.buffer + bufferOffset);
  } else if (skip.passedInMemory < 904) {
    // The next fill starts exactly where the skip ended.
    ASSERT_EQ(Fill(), TRUE);
    EXPECT_EQ(source.buffer[0], pattern[4096 + skip.passedInMemory]);
  } else {
    ExpectEndOfImageMarker();
  }
}

// A count of zero or a negative count leaves everything as it was. LONG_MAX and LONG_MIN test the
// extremes of the long count.
INSTANTIATE_TEST_SUITE_P(
    , JpegSkipTest,
    ::testing::Values(SkipCase{"WithinTheBuffer", 10, 30, 0},
                      SkipCase{"ExactlyTheBuffer", 40, 0, 0},
                      SkipCase{"IntoTheMemory", 100, 0, 60},
                      SkipCase{"ToTheLastByte", 40 + 903, 0, 903},
                      SkipCase{"PastTheEnd", 40 + 905, 0, 904},
                      SkipCase{"LargerThanAnyInt", LONG_MAX, 0, 904},
                      SkipCase{"Zero", 0, 40, 0},
                      SkipCase{"Negative", -5, 40, 0},
                      SkipCase{"MostNegative", LONG_MIN, 40, 0}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

TEST_F(JpegMemorySourceTest, ErrorExitJumpsBackWithOneAndKeepsTheMessageCode) {
  Attach(10);
  // msg_code is set beforehand so the test can check that the exit leaves it untouched.
  errors.pub.msg_code = JERR_NO_SOI;
  EXPECT_EQ(JumpValueOf([](j_decompress_ptr d) {
              (*d->err->error_exit)(reinterpret_cast<j_common_ptr>(d));
            }),
            1);
  EXPECT_EQ(errors.pub.msg_code, JERR_NO_SOI);
}

struct MissingDataCase {
  const char* name;
  void (*action)(j_decompress_ptr);
};

class JpegMissingDataTest : public JpegMemorySourceTest,
                            public ::testing::WithParamInterface<MissingDataCase> {};

// A record that claims bytes but has no address for them is a fatal error,
// never a read from address 0.
TEST_P(JpegMissingDataTest, EndsInTheErrorExit) {
  Attach(10);
  // With nextByte null while bytesLeft says 10, both the fill and the skip must raise
  // JERR_FILE_READ and leave bytesLeft unchanged.
  source.nextByte = nullptr;
  EXPECT_EQ(JumpValueOf(GetParam().action), 1);
  EXPECT_EQ(errors.pub.msg_code, JERR_FILE_READ);
  EXPECT_EQ(source.bytesLeft, 10);
}

INSTANTIATE_TEST_SUITE_P(
    , JpegMissingDataTest,
    ::testing::Values(
        MissingDataCase{"Fill", [](j_decompress_ptr d) { jpeg_mem_fill_input_buffer(d); }},
        MissingDataCase{"Skip", [](j_decompress_ptr d) { jpeg_mem_skip_input_data(d, 5); }}),
    [](const ::testing::TestParamInfo<MissingDataCase>& info) { return info.param.name; });

}  // namespace
