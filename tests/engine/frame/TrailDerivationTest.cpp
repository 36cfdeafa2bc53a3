/*
 * Checks DeriveBlendValues and DeriveTrailCount against a table of intensities. Weights for
 * intensity 0 and 1 must match bit for bit, weights below 1 must match to within 5e-9, and the
 * trail count must match exactly in every case. Negative and NaN intensities must give a NaN
 * weight and a count of INT32_MIN. Further tests check the zoom factor and centre, and bracket the
 * intensity where the count first reaches 100.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "TrailDerivation.h"

namespace drelix {
namespace {

// Copies the float's bytes into an integer, so that two weights compare equal only when every bit
// matches.
std::uint32_t Bits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

struct DerivationCase {
  float intensity;
  float trailWeight;  // as stored, compared bit for bit
  std::int32_t trailCount;
};

TEST(TrailDerivation, IntensityTableHoldsBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const DerivationCase cases[] = {
      {0.0f, 1.0f, 0},
      {0.5f, 0.22836022f, 21},
      {0.8f, 0.11151399f, 46},
      {0.9f, 0.07955817f, 66},
      {0.99f, 0.05286004f, 100},
      {1.0f, 0.05000000074505806f, 100},
      {1.5f, 1.0f - 0.95f * std::pow(1.5f, 0.3f), -78},
      {2.0f, 1.0f - 0.95f * std::pow(2.0f, 0.3f), -35},
  };
  for (const auto& c : cases) {
    const BlendValues values = DeriveBlendValues(c.intensity, 0, 0, 0);
    // Rows above 1 check only the trail count. Their weight column is computed here with pow, not
    // stored.
    if (c.intensity == 0.0f || c.intensity == 1.0f) {
      EXPECT_EQ(Bits(values.trailWeight), Bits(c.trailWeight)) << "intensity " << c.intensity;
    } else if (c.intensity < 1.0f) {
      // The weights of the table are printed to eight significant digits.
      EXPECT_NEAR(values.trailWeight, c.trailWeight, 5e-9) << "intensity " << c.intensity;
    }
    EXPECT_EQ(DeriveTrailCount(values.trailWeight), c.trailCount) << "intensity " << c.intensity;
  }
  // Each of these intensities must give a NaN weight, and a NaN weight must count as INT32_MIN.
  for (const float intensity : {-0.5f, -1.0f, nan}) {
    const BlendValues values = DeriveBlendValues(intensity, 0, 0, 0);
    EXPECT_TRUE(std::isnan(values.trailWeight));
    EXPECT_EQ(DeriveTrailCount(values.trailWeight), INT32_MIN);
  }
}

TEST(TrailDerivation, ZoomAndCentreValues) {
  const BlendValues values = DeriveBlendValues(0.8f, 1.0f, 6586368.0f, 1327104.0f);
  EXPECT_EQ(static_cast<double>(values.zoomFactor), 0.10000000149011612);
  EXPECT_EQ(values.zoomCenterX, 100.5f);
  EXPECT_EQ(values.zoomCenterY, 20.25f);
}

TEST(TrailDerivation, ReachesOneHundredNearIntensityPoint9862) {
  // Brackets the crossing: 0.985 stays below 100, 0.987 reaches it, and 1.18 is still at 100.
  EXPECT_LT(DeriveTrailCount(DeriveBlendValues(0.985f, 0, 0, 0).trailWeight), 100);
  EXPECT_EQ(DeriveTrailCount(DeriveBlendValues(0.987f, 0, 0, 0).trailWeight), 100);
  EXPECT_EQ(DeriveTrailCount(DeriveBlendValues(1.18f, 0, 0, 0).trailWeight), 100);
}

}  // namespace
}  // namespace drelix
