// The resize checked against a plain, literal version of its sampling rules
// on random pixels and awkward sizes: every format, every code, separate x
// and y factors, destination areas larger than the written one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ImagingKit/Resize.h"
#include "ResampleTestSupport.h"
#include "gtest/gtest.h"

namespace {

using imagingkit::Rect;
using imagingkit::Size;
using imagingkit::Status;
using resampletest::SentinelPlane;

using KitResize = Status (*)(const std::uint8_t*, Size, int, Rect, std::uint8_t*, int, Size,
                             double, double, int);

// Each entry pairs a resize entry point with its pixel layout; channels and isFloat give the bytes
// per pixel and how the test reads a sample.
struct Format {
  const char* name;
  KitResize resize;
  int channels;
  bool isFloat;
};

// gtest prints a Format parameter by its name alone, so failure messages show "Rgb8" rather than
// raw bytes.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// Six formats: one, three and four channels, each as 8-bit and as 32-bit float samples.
const Format kFormats[] = {
    {"Gray8", imagingkit::ResizeGray8, 1, false},    {"Rgb8", imagingkit::ResizeRgb8, 3, false},
    {"Rgba8", imagingkit::ResizeRgba8, 4, false},    {"Gray32f", imagingkit::ResizeGray32f, 1, true},
    {"Rgb32f", imagingkit::ResizeRgb32f, 3, true},   {"Rgba32f", imagingkit::ResizeRgba32f, 4, true},
};

constexpr double kPi = 3.14159265358979323846;

// Weight of a source pixel at distance x: a tent for code 2, a cubic with its -0.5 term for code
// 4, and a three-lobe windowed sinc for code 16.
double ReferenceKernel(int code, double x) {
  const double t = std::fabs(x);
  switch (code) {
    case 2: return t < 1 ? 1 - t : 0;
    case 4:
      if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
      if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
      return 0;
    case 16:
      if (t == 0) return 1;
      return t < 3 ? 3 * std::sin(kPi * t) * std::sin(kPi * t / 3) / (kPi * kPi * t * t) : 0;
    default: return 0;
  }
}

// Kernel radius in source pixels: taps run from base - support + 1 to base + support, so 2, 4 or 6
// taps.
int ReferenceSupport(int code) { return code == 2 ? 1 : code == 4 ? 2 : 3; }

// Source indices and weights that destination index i reads along one axis of
// n source pixels.
std::vector<std::pair<int, double>> ReferenceTaps(int code, double factor, int n, int i) {
  std::vector<std::pair<int, double>> taps;
  // Single tap at trunc((i + 0.5) / factor + 1e-7), held to the last pixel.
  if (code == 1) {
    const double position = (i + 0.5) / factor + 1e-7;
    taps.push_back({std::min(static_cast<int>(position), n - 1), 1.0});
  } else if (code == 8) {
    // Destination pixel i covers [i / factor, (i + 1) / factor) in source space, cut at n; each
    // source pixel weighs its overlap. By 0.75, i = 1 covers [4/3, 8/3): pixels 1 and 2 at 2/3
    // each.
    const double begin = i / factor;
    const double end = std::min((i + 1) / factor, static_cast<double>(n));
    for (int k = static_cast<int>(begin); k < n && k < end; ++k) {
      taps.push_back({k, std::min(end, k + 1.0) - std::max(begin, static_cast<double>(k))});
    }
  } else {
    // Maps the first destination pixel to source 0 and the last to n - 1: n = 4 by 2 gives i * 3 /
    // 7. When factor * n is at most 1 the single output sits at 0.
    double position = factor * n - 1 > 0 ? i * (n - 1.0) / (factor * n - 1) : 0.0;
    position = std::clamp(position, 0.0, n - 1.0);
    const int base = static_cast<int>(std::floor(position));
    const int support = ReferenceSupport(code);
    // Tap indices past either end are clamped, so edge pixels repeat; the weight still uses the
    // unclamped distance.
    for (int k = base - support + 1; k <= base + support; ++k) {
      taps.push_back({std::clamp(k, 0, n - 1), ReferenceKernel(code, position - k)});
    }
  }
  return taps;
}

// Narrows the filter on small sources by the shorter side: 16 becomes 4 below 8, 4 becomes 2 below
// 4, and anything but 8 becomes 1 below 2. A 6 x 6 source with 16 ends at 4.
int ReferenceCode(int code, int width, int height) {
  if (code == 8) return 8;
  const int side = std::min(width, height);
  if (code == 16 && side < 8) code = 4;
  if (code == 4 && side < 4) code = 2;
  if (side < 2) code = 1;
  return code;
}

struct Scenario {
  int width, height;
  double xFactor, yFactor;
};

// Mixes enlarging and reducing per axis, a one-column source and a two-row source.
const Scenario kScenarios[] = {
    {13, 7, 1.3, 2.5},  {8, 9, 0.37, 0.75}, {17, 4, 2.0, 1.0}, {5, 11, 0.75, 0.5},
    {9, 9, 1.0, 1.0},   {1, 6, 3.0, 0.7},   {23, 2, 0.21, 1.9}, {12, 12, 0.9, 0.61},
};

class ResizeAgainstReference
    : public ::testing::TestWithParam<std::tuple<Format, int /*interpolation*/>> {};

TEST_P(ResizeAgainstReference, MatchesTheLiteralRule) {
  const Format& format = std::get<0>(GetParam());
  const int code = std::get<1>(GetParam());
  const int sampleBytes = format.isFloat ? 4 : 1;
  const int pixelBytes = format.channels * sampleBytes;
  std::uint32_t seed = 1;
  for (const Scenario& s : kScenarios) {
    // Code 8 is refused when either axis enlarges, so those scenarios are skipped.
    if (code == 8 && (s.xFactor > 1 || s.yFactor > 1)) continue;
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " by " << s.xFactor << ", "
                                    << s.yFactor);
    // Seeds advance before each fill, so every scenario gets different data.
    GuardedPixels src = SentinelPlane(s.width, s.height, pixelBytes);
    if (format.isFloat) {
      resampletest::FillRandomFloats(src.Data(), src.Step(), s.width * format.channels, s.height, ++seed);
    } else {
      resampletest::FillRandomBytes(src.Data(), src.Step(), s.width * format.channels, s.height, ++seed);
    }
    // One more column and row than can be written.
    const int written[2] = {std::max(1, static_cast<int>(s.xFactor * s.width + 1e-7)),
                            std::max(1, static_cast<int>(s.yFactor * s.height + 1e-7))};
    // 13 x 7 by 1.3 and 2.5 writes 16 x 17; the destination is 17 x 18.
    GuardedPixels dst = SentinelPlane(written[0] + 1, written[1] + 1, pixelBytes);
    ASSERT_EQ(format.resize(src.Data(), Size{s.width, s.height}, src.Step(),
                            Rect{0, 0, s.width, s.height}, dst.Data(), dst.Step(),
                            Size{dst.Width(), dst.Height()}, s.xFactor, s.yFactor, code),
              imagingkit::StatusOk);
    ASSERT_TRUE(dst.GuardsIntact());

    // The fall-back is judged on the whole source, as the kit is expected to.
    const int used = ReferenceCode(code, s.width, s.height);
    for (int j = 0; j < dst.Height(); ++j) {
      for (int i = 0; i < dst.Width(); ++i) {
        // The extra column and row must keep the sentinel in every byte.
        if (i == written[0] || j == written[1]) {
          for (int b = 0; b < pixelBytes; ++b) ASSERT_EQ(dst.Pixel(i, j)[b], resampletest::kSentinel);
          continue;
        }
        const auto columns = ReferenceTaps(used, s.xFactor, s.width, i);
        const auto rows = ReferenceTaps(used, s.yFactor, s.height, j);
        for (int c = 0; c < format.channels; ++c) {
          double sum = 0, total = 0;
          for (const auto& [row, wy] : rows) {
            for (const auto& [column, wx] : columns) {
              const std::uint8_t* at = src.Pixel(column, row) + c * sampleBytes;
              sum += wy * wx * (format.isFloat ? resampletest::LoadFloat(at) : *at);
              total += wy * wx;
            }
          }
          // Dividing by the weight total makes a normalised mean even when clamped or sinc taps do
          // not sum to one.
          const double expected = sum / total;
          const std::uint8_t* out = dst.Pixel(i, j) + c * sampleBytes;
          if (format.isFloat) {
            ASSERT_NEAR(resampletest::LoadFloat(out), expected, 1e-5) << i << "," << j << " c" << c;
          } else {
            // The expected value is held to 0..255; half a level of tolerance accepts rounding to
            // the nearest level.
            ASSERT_NEAR(*out, std::clamp(expected, 0.0, 255.0), 0.5 + 1e-6) << i << "," << j << " c" << c;
          }
        }
      }
    }
  }
}

// Crosses six formats with five codes into 30 tests named like "Rgb8Code4".
INSTANTIATE_TEST_SUITE_P(
    Kit, ResizeAgainstReference,
    ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Values(1, 2, 4, 8, 16)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "Code" +
             std::to_string(std::get<1>(info.param));
    });

}  // namespace
