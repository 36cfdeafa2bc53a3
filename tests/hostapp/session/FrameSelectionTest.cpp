/*
 * Checks parseFrameSelection, which takes selection text, the first frame's number and the frame
 * count and returns zero-based indices in the order written. Refused text throws HostError, and
 * the message names the reason. Good and bad cases run as gtest parameter suites.
 */
#include <gtest/gtest.h>

#include "HostApp/FrameSelection.h"
#include "HostApp/HostError.h"

using drelix::host::HostError;
using drelix::host::parseFrameSelection;

namespace {

struct Selection {
  const char* text;
  int firstNumber;
  int frameCount;
  std::vector<int> expected;  // indices from the first frame
};

// Lets gtest print a case as just its text in failure output.
void PrintTo(const Selection& c, std::ostream* os) { *os << c.text; }

class GoodSelection : public testing::TestWithParam<Selection> {};

TEST_P(GoodSelection, GivesFramesInTheOrderWritten) {
  EXPECT_EQ(parseFrameSelection(GetParam().text, GetParam().firstNumber, GetParam().frameCount),
            GetParam().expected);
}

// Blank text selects every frame, and a range may run downward, so 3-1 gives 3, 2, 1; with first
// number 101, 103-101,110 gives indices 2, 1, 0 and then 110 - 101 = 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodSelection,
    testing::Values(Selection{"", 0, 4, {0, 1, 2, 3}}, Selection{"  ", 101, 2, {0, 1}},
                    Selection{"10-13,5,3", 0, 14, {10, 11, 12, 13, 5, 3}},
                    Selection{"3-1,0", 0, 4, {3, 2, 1, 0}}, Selection{" 2 , 4-4 ", 0, 5, {2, 4}},
                    Selection{"7", 0, 8, {7}}, Selection{"103-101,110", 101, 10, {2, 1, 0, 9}}));

struct BadSelection {
  const char* text;
  const char* expected;
};

void PrintTo(const BadSelection& c, std::ostream* os) { *os << c.text; }

class BadFrames : public testing::TestWithParam<BadSelection> {};

TEST_P(BadFrames, IsRefusedWithReason) {
  try {
    parseFrameSelection(GetParam().text, 101, 8);  // frames 101..108
    FAIL() << "accepted '" << GetParam().text << "'";
  } catch (const HostError& e) {
    // Only part of the message is matched, so each case pins the reason without fixing the whole
    // wording.
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFrames,
    testing::Values(BadSelection{"109", "past the last frame (108)"},
                    BadSelection{"100", "before the first frame (101)"},
                    BadSelection{"0", "before the first frame (101)"},
                    BadSelection{"102-109", "past"}, BadSelection{"105,105", "more than once"},
                    BadSelection{"101-103,102", "frame 102 is listed more than once"},
                    BadSelection{"-1", "not negative (frames run from 101 to 108"},
                    BadSelection{"101-", "an item is empty"},
                    BadSelection{"101,,102", "an item is empty"},
                    BadSelection{"a", "not a frame number"},
                    BadSelection{"101.5", "not a frame number"},
                    BadSelection{"101--103", "not a frame number"},
                    BadSelection{"99999999999999999999", "out of range"}));

// With zero frames, even blank text is refused, though elsewhere it means every frame.
TEST(FrameSelection, NoFramesIsRefused) { EXPECT_THROW(parseFrameSelection("", 0, 0), HostError); }

}  // namespace
