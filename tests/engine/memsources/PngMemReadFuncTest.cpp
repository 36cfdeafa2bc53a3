/*
 * Tests png_mem_read_func directly as libpng's read function over a PngMemoryBuffer, which holds
 * data, size and position. libpng errors go to RecordErrorAndJump, which keeps the message and
 * long-jumps, and TryRead turns that jump into false. The tests check that sequential reads
 * advance position exactly, that a read past the end is refused without writing, and that a table
 * of bad buffers, pointers and lengths all give the same failure with nothing changed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ExactHeapBytes.h"
#include "MemoryImageSources.h"

namespace {

// The message png_mem_read_func raises through png_error; every refusal is compared against it.
constexpr const char* kReadFailure = "png_mem_read_func failed";

struct ErrorRecord {
  char message[128];
};

// At most 127 characters are copied. The record is zero-initialised, so its last byte stays NUL.
// png_longjmp returns to the setjmp in TryRead, because an error handler must not return to
// libpng.
void RecordErrorAndJump(png_structp png, png_const_charp message) {
  auto* record = static_cast<ErrorRecord*>(png_get_error_ptr(png));
  std::strncpy(record->message, message, sizeof(record->message) - 1);
  png_longjmp(png, 1);
}

class PngMemReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // &error becomes the error pointer that RecordErrorAndJump reads back.
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, RecordErrorAndJump, nullptr);
    ASSERT_NE(png, nullptr);
  }
  void TearDown() override { png_destroy_read_struct(&png, nullptr, nullptr); }

  // ioPointer may be null, so a refusal case can read with no buffer installed.
  void Install(PngMemoryBuffer* ioPointer) { png_set_read_fn(png, ioPointer, png_mem_read_func); }

  // False when png_error left the read through libpng's jump point.
  bool TryRead(png_bytep destination, size_t length) {
    if (setjmp(png_jmpbuf(png))) {
      return false;
    }
    png_mem_read_func(png, destination, length);
    return true;
  }

  png_structp png = nullptr;
  ErrorRecord error{};
};

TEST_F(PngMemReadTest, ReadsInPiecesUntilTheEndThenRefusesOneMoreByte) {
  const std::uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ExactHeapBytes data(bytes, sizeof(bytes));
  // The buffer starts at position 0 over exactly 10 bytes, and the reads of 4 + 4 + 2 end exactly
  // at the data's end.
  PngMemoryBuffer buffer{data.data(), data.size, 0};
  Install(&buffer);

  std::array<std::uint8_t, 10> received{};
  ASSERT_TRUE(TryRead(received.data(), 4));
  EXPECT_EQ(buffer.position, 4u);
  ASSERT_TRUE(TryRead(received.data() + 4, 4));
  EXPECT_EQ(buffer.position, 8u);
  ASSERT_TRUE(TryRead(received.data() + 8, 2));
  EXPECT_EQ(buffer.position, 10u);
  EXPECT_EQ(0, std::memcmp(received.data(), bytes, sizeof(bytes)));

  // The marker value must survive, which shows that the refused read wrote nothing.
  std::uint8_t untouched = 0xA5;
  EXPECT_FALSE(TryRead(&untouched, 1));
  EXPECT_STREQ(error.message, kReadFailure);
  EXPECT_EQ(buffer.position, 10u);
  EXPECT_EQ(untouched, 0xA5);

  // A zero-length read at the end succeeds and leaves position at 10.
  EXPECT_TRUE(TryRead(&untouched, 0));
  EXPECT_EQ(buffer.position, 10u);
}

struct RefusedRead {
  const char* name;
  bool withIoPointer;
  bool withData;
  bool withDestination;
  std::uint32_t size;
  std::uint32_t position;
  size_t length;
};

class PngMemReadRefusalTest : public PngMemReadTest,
                              public ::testing::WithParamInterface<RefusedRead> {};

// Every refusal goes through png_error, copies nothing and leaves position.
TEST_P(PngMemReadRefusalTest, RaisesTheReadFailureAndChangesNothing) {
  const RefusedRead& read = GetParam();
  const std::uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ExactHeapBytes data(bytes, sizeof(bytes));
  // withData false gives a null data pointer with a nonzero size.
  PngMemoryBuffer buffer{read.withData ? data.data() : nullptr, read.size, read.position};
  Install(read.withIoPointer ? &buffer : nullptr);

  std::array<std::uint8_t, 16> destination{};
  EXPECT_FALSE(TryRead(read.withDestination ? destination.data() : nullptr, read.length));
  EXPECT_STREQ(error.message, kReadFailure);
  EXPECT_EQ(buffer.position, read.position);
  EXPECT_EQ(destination, (std::array<std::uint8_t, 16>{}));
}

// MoreThanRemains needs 6 + 5 = 11 > 10 bytes. LengthWrappingInSizeT adds SIZE_MAX to 2, which
// would wrap to 1. PositionPastTheEnd starts at 12 in a 10-byte buffer.
INSTANTIATE_TEST_SUITE_P(
    , PngMemReadRefusalTest,
    ::testing::Values(
        RefusedRead{"MoreThanRemains", true, true, true, 10, 6, 5},
        // position + length would wrap to 1 in 32 bits and pass a naive check.
        RefusedRead{"LengthWrappingIn32Bits", true, true, true, 10, 8, 0xFFFFFFF9u},
        RefusedRead{"LengthWrappingInSizeT", true, true, true, 10, 2,
                    std::numeric_limits<size_t>::max()},
        RefusedRead{"PositionPastTheEnd", true, true, true, 10, 12, 1},
        RefusedRead{"NoIoPointer", false, true, true, 10, 0, 1},
        RefusedRead{"NoData", true, false, true, 10, 0, 1},
        RefusedRead{"NoDestination", true, true, false, 10, 0, 1}),
    [](const ::testing::TestParamInfo<RefusedRead>& info) { return info.param.name; });

}  // namespace
