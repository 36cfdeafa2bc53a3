// The border copies and the channel set share the kit's entry check: rows
// that overlap one another, or a source that shares bytes with the
// destination (the row copies would then read what they have just written),
// are refused with nothing written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ImagingKit/BorderCopy.h"

namespace {

using imagingkit::Size;
using imagingkit::Status;

struct BorderCase {
  const char* what;
  int srcOffset;  // where the source starts in the one shared buffer
  int srcStep;
  int dstStep;
  Status expected;
};

TEST(BorderCopyEntryCheck, OverlappingRowsAndBuffersAreRefused) {
  // A 2 x 2 source of 3-byte pixels into a 4 x 4 destination at offset 0,
  // both inside one 256-byte buffer.
  const BorderCase cases[] = {
      {"source step shorter than a row", 200, 5, 12, imagingkit::StatusStepError},
      {"destination step shorter than a row", 200, 6, 11, imagingkit::StatusStepError},
      {"source inside the destination", 13, 6, 12, imagingkit::StatusBadArgumentError},
      {"destination reaching the source", 47, 6, 12, imagingkit::StatusBadArgumentError},
  };
  const std::uint8_t value[3] = {1, 2, 3};
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> buffer(256);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<std::uint8_t> before = buffer;
    const std::uint8_t* src = buffer.data() + c.srcOffset;
    EXPECT_EQ(imagingkit::CopyConstBorderRgb8(src, c.srcStep, Size{2, 2}, buffer.data(), c.dstStep, Size{4, 4}, 1, 1,
                                              value),
              c.expected);
    EXPECT_EQ(imagingkit::CopyReplicateBorderRgb8(src, c.srcStep, Size{2, 2}, buffer.data(), c.dstStep, Size{4, 4},
                                                  1, 1),
              c.expected);
    EXPECT_EQ(buffer, before);
  }
}

TEST(BorderCopyEntryCheck, ChannelSetRefusesRowsShorterThanTheStep) {
  std::vector<std::uint8_t> image(64, 0xAB);
  EXPECT_EQ(imagingkit::SetChannelRgba8(7, image.data() + 3, 11, Size{3, 4}), imagingkit::StatusStepError);
  EXPECT_EQ(image, std::vector<std::uint8_t>(64, 0xAB));
  EXPECT_EQ(imagingkit::SetChannelRgba8(7, image.data() + 3, 12, Size{3, 4}), imagingkit::StatusOk);
  EXPECT_EQ(image[3], 7);
  EXPECT_EQ(image[12 * 3 + 8 + 3], 7);
}

}  // namespace
