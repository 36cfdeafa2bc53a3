/*
 * Checks parseFrameSelection on good and bad text. Each good case pairs a text with the clip's
 * frame count and compares the returned frames, in the order written, with an expected list. Each
 * bad case uses 8 frames, so frame 7 is the last valid one, and needs a HostError whose message
 * contains a given fragment.
 */
#include <gtest/gtest.h>

#include "HostApp/FrameSelection.h"
#include "HostApp/HostError.h"

using drelix::host::HostError;
using drelix::host::parseFrameSelection;

namespace {

struct Selection {
  const char* text;
  int frameCount;
  std::vector<int> expected;
};

// Lets gtest print a case as its text in failure output instead of as the struct's raw bytes.
void PrintTo(const Selection& c, std::ostream* os) { *os << c.text; }

class GoodSelection : public testing::TestWithParam<Selection> {};

TEST_P(GoodSelection, GivesFramesInTheOrderWritten) {
  EXPECT_EQ(parseFrameSelection(GetParam().text, GetParam().frameCount), GetParam().expected);
}

// Blank text selects every frame. Ranges include both ends and may run downward, so "3-1,0" with 4
// frames gives 3, 2, 1, 0. Spaces around items and a one-frame range such as "4-4" are accepted.
INSTANTIATE_TEST_SUITE_P(Cases, GoodSelection,
                         testing::Values(Selection{"", 4, {0, 1, 2, 3}}, Selection{"  ", 2, {0, 1}},
                                         Selection{"10-13,5,3", 14, {10, 11, 12, 13, 5, 3}},
                                         Selection{"3-1,0", 4, {3, 2, 1, 0}},
                                         Selection{" 2 , 4-4 ", 5, {2, 4}},
                                         Selection{"7", 8, {7}}));

struct BadSelection {
  const char* text;
  const char* expected;
};

void PrintTo(const BadSelection& c, std::ostream* os) { *os << c.text; }

class BadFrames : public testing::TestWithParam<BadSelection> {};

TEST_P(BadFrames, IsRefusedWithReason) {
  try {
    parseFrameSelection(GetParam().text, 8);
    FAIL() << "accepted '" << GetParam().text << "'";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
}

// With 8 frames, "8" and "2-9" go past frame 7, and "1-3,2" repeats 2 through a range. "-1" and
// "1-" leave one side of the dash empty, so they are reported as empty items rather than as a
// negative number. "99999999999" does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFrames,
    testing::Values(BadSelection{"8", "past the last frame (7)"}, BadSelection{"2-9", "past"},
                    BadSelection{"5,5", "more than once"},
                    BadSelection{"1-3,2", "frame 2 is listed more than once"},
                    BadSelection{"-1", "empty item"}, BadSelection{"1-", "empty item"},
                    BadSelection{"1,,2", "empty item"}, BadSelection{"a", "not a frame number"},
                    BadSelection{"1.5", "not a frame number"},
                    BadSelection{"1--3", "not a frame number"},
                    BadSelection{"99999999999", "out of range"}));

// A clip of no frames is refused even when the blank text asks for all of them.
TEST(FrameSelection, NoFramesIsRefused) { EXPECT_THROW(parseFrameSelection("", 0), HostError); }

}  // namespace
