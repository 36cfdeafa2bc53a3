/*
 * Checks that parseFrameRate reduces whole, decimal and ratio rates to lowest terms and throws
 * HostError on text it refuses.
 */
#include <gtest/gtest.h>

#include "HostApp/FrameRate.h"
#include "HostApp/HostError.h"

using drelix::host::HostError;
using drelix::host::parseFrameRate;

namespace {

// Worked case: 23.976 is 23976/1000, reduced by 8 to 2997/125; 60/2 becomes 30/1, and outer spaces
// are ignored.
TEST(FrameRate, VideoRatesBecomeFractionsInLowestTerms) {
  struct Case {
    const char* text;
    long long numerator;
    long long denominator;
  } cases[] = {{"30", 30, 1},         {"29.97", 2997, 100}, {"30000/1001", 30000, 1001},
               {"23.976", 2997, 125}, {"25.0", 25, 1},      {"60/2", 30, 1},
               {" 12.5 ", 25, 2},     {"1000", 1000, 1},    {"0.5", 1, 2}};
  for (const Case& c : cases) {
    const auto rate = parseFrameRate(c.text);
    EXPECT_EQ(rate.numerator, c.numerator) << c.text;
    EXPECT_EQ(rate.denominator, c.denominator) << c.text;
  }
  // 1000 passes above while 1001 is refused here.
  for (const char* bad : {"0", "1001", "-30", "30/0", "abc", "29.9700001", "1/", "30fps", ""}) {
    EXPECT_THROW(parseFrameRate(bad), HostError) << bad;
  }
}

}  // namespace
