/*
 * Checks parseScalarTrack and parsePointTrack, which read either one constant or a list of
 * frame-keyed values and give a track whose valueAt interpolates between keys. Refusals throw
 * HostError; for scalar tracks the message begins with the option name passed in.
 */
#include <gtest/gtest.h>

#include "HostApp/HostError.h"
#include "HostApp/Keyframes.h"

using drelix::host::HostError;
using drelix::host::parsePointTrack;
using drelix::host::parseScalarTrack;
using drelix::host::PointValue;

namespace {

TEST(ScalarKeyframes, ConstantHoldsEverywhere) {
  const auto track = parseScalarTrack(" 0.8 ", "--intensity");
  // A constant comes back unchanged at any position, including negative and very large ones.
  for (double t : {-100.0, 0.0, 3.5, 1e9}) EXPECT_EQ(track.valueAt(t), 0.8);
}

// At 17.5 the fraction is (17.5 - 10) / (20 - 10) = 0.75, giving 0.2 + 0.7 x 0.75 = 0.725; before
// the first key and after the last, the end values hold.
TEST(ScalarKeyframes, LinearBetweenKeysExactAtKeysHeldOutside) {
  const auto track = parseScalarTrack("10:0.2, 20:0.9,40:0.5", "--intensity");
  struct Case {
    double position;
    double expected;
  } cases[] = {
      {-5, 0.2},
      {10, 0.2},
      {15, 0.2 + (0.9 - 0.2) * 0.5},
      {17.5, 0.2 + (0.9 - 0.2) * 0.75},
      {20, 0.9},
      {30, 0.9 + (0.5 - 0.9) * 0.5},
      {40, 0.5},
      {1000, 0.5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(track.valueAt(c.position), c.expected) << "at " << c.position;
}

TEST(ScalarKeyframes, NegativeFramesAndSignsParse) {
  const auto track = parseScalarTrack("-4:+1,4:-1", "--zoom");
  EXPECT_EQ(track.valueAt(-4), 1.0);
  // Frame 0 lies halfway between the keys at -4 and 4, so 1 and -1 average to 0.
  EXPECT_EQ(track.valueAt(0), 0.0);
  EXPECT_EQ(track.valueAt(4), -1.0);
}

TEST(PointKeyframes, ConstantAndBothKeySeparators) {
  EXPECT_EQ(parsePointTrack("160,90.5", "--center").valueAt(7), (PointValue{160, 90.5}));
  // Keys may be split by ';' or ','; at 5 the point is halfway, (10 + 30) / 2 = 20 and (20 + 60) /
  // 2 = 40.
  for (const char* text :
       {"0:10,20;10:30,60", "0:10,20,10:30,60", " 0 : 10 , 20 ; 10 : 30 , 60 "}) {
    const auto track = parsePointTrack(text, "--center");
    EXPECT_EQ(track.valueAt(0), (PointValue{10, 20})) << text;
    EXPECT_EQ(track.valueAt(5), (PointValue{20, 40})) << text;
    EXPECT_EQ(track.valueAt(10), (PointValue{30, 60})) << text;
  }
}

struct BadText {
  const char* text;
  const char* expected;
};

void PrintTo(const BadText& c, std::ostream* os) { *os << c.text; }

class BadScalar : public testing::TestWithParam<BadText> {};

TEST_P(BadScalar, IsRefusedNamingTheOption) {
  try {
    parseScalarTrack(GetParam().text, "--intensity");
    FAIL() << "accepted '" << GetParam().text << "'";
  } catch (const HostError& e) {
    const std::string message = e.what();
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the option name.
    EXPECT_EQ(message.rfind("--intensity", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
  }
}

// nan and inf fail as not finite while 1e999 fails as not a number; repeated or falling key frames
// fail as not increasing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScalar,
    testing::Values(BadText{"", "no value"}, BadText{"abc", "not a number"},
                    BadText{"0.5x", "not a number"}, BadText{"nan", "not a finite"},
                    BadText{"inf", "not a finite"}, BadText{"1e999", "not a number"},
                    BadText{"0.2,0.3", "frame:value"}, BadText{"0:0.2,", "frame:value"},
                    BadText{"0:", "not a number"}, BadText{":0.5", "whole frame"},
                    BadText{"1.5:0.2", "whole frame"}, BadText{"99999999999:1", "whole frame"},
                    BadText{"5:0.2,5:0.3", "increasing"}, BadText{"9:0.2,3:0.3", "increasing"}));

class BadPoint : public testing::TestWithParam<BadText> {};

TEST_P(BadPoint, IsRefused) {
  try {
    parsePointTrack(GetParam().text, "--center");
    FAIL() << "accepted '" << GetParam().text << "'";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
}

// Bare numbers must form pairs, four of them give the several-points message, and mixing keyed and
// bare pairs asks for frame:x,y.
INSTANTIATE_TEST_SUITE_P(Cases, BadPoint,
                         testing::Values(BadText{"5", "pairs"}, BadText{"1,2,3", "pairs"},
                                         BadText{"1,2,3,4", "several points"},
                                         BadText{"0:1,2;3,4", "frame:x,y"},
                                         BadText{"0:1,2:3", "frame:x,y"},
                                         BadText{"0:1,y", "not a number"},
                                         BadText{"4:1,2;4:3,4", "increasing"}));

}  // namespace
