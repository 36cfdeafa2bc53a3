/*
 * Derives the blend values and the trail frame count from float parameters, rounding every
 * intermediate to single precision so that each step matches float arithmetic.
 */
#include "TrailDerivation.h"

#include <cmath>

#include "NumericConversions.h"

namespace drelix {

namespace {
constexpr double kFixedToPixels = 1.52587890625e-05;  // 2^-16
constexpr double kIntensityExponent = static_cast<double>(0.3f);
constexpr double kWeightScale = 0.95;
constexpr double kZoomDivisor = 10.0;
constexpr double kMaxTrailCount = 100.0;
}  // namespace

BlendValues DeriveBlendValues(float intensity, float zoomIntensity, float centerXFixed,
                              float centerYFixed) {
  BlendValues values;
  values.zoomCenterX = RoundToFloat(static_cast<double>(centerXFixed) * kFixedToPixels);
  values.zoomCenterY = RoundToFloat(static_cast<double>(centerYFixed) * kFixedToPixels);
  const float p = RoundToFloat(std::pow(static_cast<double>(intensity), kIntensityExponent));
  // Intensity 1 gives p = 1 and a weight of 0.05; intensity 0 gives p = 0 and a weight of 1.
  values.trailWeight = RoundToFloat(1.0 - kWeightScale * static_cast<double>(p));
  values.zoomFactor = RoundToFloat(static_cast<double>(zoomIntensity) / kZoomDivisor);
  return values;
}

std::int32_t DeriveTrailCount(float trailWeight) {
  const float r = RoundToFloat(DivideIeee(1.0, 1.0 - static_cast<double>(trailWeight)));
  const float a = RoundToFloat(std::log(256.0));
  const float b = RoundToFloat(std::log(static_cast<double>(r)));
  double ratio = DivideIeee(static_cast<double>(a), static_cast<double>(b));
  // A weight of 0 makes r = 1 and b = 0, so the ratio is +infinity and the cap gives 100; a weight
  // of 1 makes r infinite and the ratio 0.
  if (ratio > kMaxTrailCount) ratio = kMaxTrailCount;
  return TruncToInt32(ratio);
}

}  // namespace drelix
