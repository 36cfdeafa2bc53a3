#include "ResizeFilters.h"

#include <cmath>

#include "ImagingKit/Resize.h"

namespace imagingkit::resize {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

// Catmull-Rom (B = 0, C = 0.5): passes through the samples, so a position on
// a source pixel reproduces that pixel exactly.
double CatmullRom(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  if (x < 2.0) return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
  return 0.0;
}

// sin(pi x) is not exactly 0 at whole x in floating point; returning the
// exact zeros keeps a sample that falls on a source pixel an exact copy.
double Sinc(double x) {
  if (x == 0.0) return 1.0;
  if (x == std::floor(x)) return 0.0;
  const double t = kPi * x;
  return std::sin(t) / t;
}

double Lanczos3(double x) {
  x = std::fabs(x);
  return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

constexpr ResampleFilter kLinear{Triangle, 1};
constexpr ResampleFilter kCubic{CatmullRom, 2};
constexpr ResampleFilter kLanczos3{Lanczos3, 3};

}  // namespace

const ResampleFilter* FilterForCode(int interpolation) {
  switch (interpolation) {
    case InterpolationLinear: return &kLinear;
    case InterpolationCubic: return &kCubic;
    case InterpolationLanczos: return &kLanczos3;
    default: return nullptr;
  }
}

}  // namespace imagingkit::resize
