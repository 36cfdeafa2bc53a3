// The kit's vector loops against its plain loops: every resize and rotation
// is run at the level of each entry of its variant table that this processor
// runs, and the whole
// destination buffer (pixels, padding between rows and the margin around the
// written area) must come out byte for byte as at the plain level, except
// that within the destination area a float NaN matches any NaN: which NaN a
// sum of two NaNs carries is not promised. Every other float is compared as
// a bit pattern, signs of zeros included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "VectorLevels.h"
#include "GuardedPixels.h"
#include "ImagingKit/Resize.h"
#include "ImagingKit/Rotate.h"
#include "ImagingKit/SimdLevel.h"
#include "ResizeRowKernels.h"
#include "RotateFillTile.h"
#include "gtest/gtest.h"

namespace {

using imagingkit::Rect;
using imagingkit::SimdLevel;
using imagingkit::Size;
using imagingkit::Status;

const char* LevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::Plain: return "plain";
    case SimdLevel::Ssse3: return "SSSE3";
    case SimdLevel::Avx2: return "AVX2";
    case SimdLevel::Avx512: return "AVX-512";
  }
  return "?";
}

using drelix::testing::VectorLevels;

// Puts the widest level back whatever a test does.
class SimdLevelTest : public ::testing::Test {
 protected:
  void TearDown() override { imagingkit::SetMaximumSimdLevel(imagingkit::WidestSupportedSimdLevel()); }
};

TEST_F(SimdLevelTest, CapIsHeldToTheProcessorAndDefaultsToItsWidest) {
  const SimdLevel widest = imagingkit::WidestSupportedSimdLevel();
  EXPECT_EQ(imagingkit::MaximumSimdLevel(), widest);
  imagingkit::SetMaximumSimdLevel(SimdLevel::Plain);
  EXPECT_EQ(imagingkit::MaximumSimdLevel(), SimdLevel::Plain);
  EXPECT_FALSE(imagingkit::SimdLevelAllowed(SimdLevel::Ssse3));
  imagingkit::SetMaximumSimdLevel(SimdLevel::Avx512);
  EXPECT_EQ(imagingkit::MaximumSimdLevel(), widest);
  EXPECT_TRUE(imagingkit::SimdLevelAllowed(widest));
}

// A buffer of exactly the bytes an image of this step and size spans (so a
// read past it is caught by the address sanitizer), or of a whole number of
// rows for destinations: no fence, padding bytes between rows.
GuardedPixels ExactBuffer(int width, int height, int bytesPerPixel, int padding, bool wholeRows) {
  return GuardedPixels(width, height, bytesPerPixel, GuardFences{0, padding, wholeRows});
}

void FillBytes(std::vector<std::uint8_t>& bytes, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(random));
}

// Floats that steer the arithmetic into its corners: both infinities, NaNs of
// both signs with distinct payloads (signalling ones too), both zeros,
// subnormals, and values whose weighted sums leave the float range.
float SpecialFloat(std::mt19937& random) {
  static const std::uint32_t kBits[] = {
      0x7F800000u, 0xFF800000u,                            // +inf, -inf
      0x7FC00000u, 0xFFC00000u, 0x7FC12345u, 0xFFE54321u,  // quiet NaNs
      0x7F800001u, 0xFFA00001u,                            // signalling NaNs
      0x00000000u, 0x80000000u,                            // +0, -0
      0x00000001u, 0x807FFFFFu, 0x00400000u, 0x80000003u,  // subnormals
      0x7F7FFFFFu, 0xFF7FFFFFu, 0x7F7FFFF0u, 0xFF000000u,  // near the largest float
      0x00800000u,                                         // smallest normal
  };
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kBits) - 1);
  float value;
  const std::uint32_t bits = kBits[pick(random)];
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Random floats at each pixel's float positions, random bytes between rows.
// specialsPerMille of the floats are special.
void FillFloats(GuardedPixels& buffer, int rowBytes, int rows, std::mt19937& random, int specialsPerMille) {
  FillBytes(buffer.AllBytes(), random);
  std::uniform_real_distribution<float> ordinary(-40.0f, 300.0f);
  std::uniform_int_distribution<int> perMille(0, 999);
  for (int y = 0; y < rows; ++y) {
    for (int at = 0; at + 4 <= rowBytes; at += 4) {
      const float value = perMille(random) < specialsPerMille ? SpecialFloat(random) : ordinary(random);
      std::memcpy(buffer.Row(y) + at, &value, 4);
    }
  }
}

// The first byte where two buffers differ, with where it lies in the image.
std::string FirstDifference(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
                            int step) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      std::ostringstream text;
      text << "first differing byte " << i << " (row " << i / static_cast<std::size_t>(step) << ", byte "
           << i % static_cast<std::size_t>(step) << "): plain " << int{expected[i]} << ", vector "
           << int{actual[i]};
      return text.str();
    }
  }
  return "sizes differ";
}

// ---- Resize ---------------------------------------------------------------

using ResizeFunction = Status (*)(const std::uint8_t*, Size, int, Rect, std::uint8_t*, int, Size, double, double,
                                  int);

struct ResizeFormat {
  const char* name;
  ResizeFunction resize;
  int bytesPerPixel;
  bool floats;
  std::vector<SimdLevel> (*levels)();
};

// The levels of the row filters' table and of the row mixers'.
template <class Sample, int Channels>
std::vector<SimdLevel> ConvolveLevels() {
  std::vector<SimdLevel> levels = VectorLevels(imagingkit::resize::kFilterRowsVariants<Sample, Channels>);
  for (SimdLevel level : VectorLevels(imagingkit::resize::kMixRowsVariants<Sample>)) {
    if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
  }
  return levels;
}

const ResizeFormat kResizeFormats[] = {
    {"Gray8", imagingkit::ResizeGray8, 1, false, ConvolveLevels<std::uint8_t, 1>},
    {"Rgb8", imagingkit::ResizeRgb8, 3, false, ConvolveLevels<std::uint8_t, 3>},
    {"Rgba8", imagingkit::ResizeRgba8, 4, false, ConvolveLevels<std::uint8_t, 4>},
    {"Gray32f", imagingkit::ResizeGray32f, 4, true, ConvolveLevels<float, 1>},
    {"Rgb32f", imagingkit::ResizeRgb32f, 12, true, ConvolveLevels<float, 3>},
    {"Rgba32f", imagingkit::ResizeRgba32f, 16, true, ConvolveLevels<float, 4>},
};

const int kCodes[] = {imagingkit::InterpolationNearest, imagingkit::InterpolationLinear,
                      imagingkit::InterpolationCubic, imagingkit::InterpolationSuper,
                      imagingkit::InterpolationLanczos};

const double kFactors[] = {0.5, 0.75, 2.0, 3.0, 0.37, 1.7};

// Sides on both sides of the vector widths: 1 to 70, then around 128 and 256.
std::vector<int> EdgeSides() {
  std::vector<int> sides;
  for (int side = 1; side <= 70; ++side) sides.push_back(side);
  for (int side : {127, 129, 257}) sides.push_back(side);
  return sides;
}

struct ResizeCase {
  int srcWidth, srcHeight, srcPadding;
  Rect srcRect;  // may reach past the source
  double xFactor, yFactor;
  int dstPadding;
  int extraColumns, extraRows;  // added to (or, negative, cut from) the written area
  int specialsPerMille;         // floats only
};

std::string Describe(const ResizeFormat& format, int code, const ResizeCase& c) {
  std::ostringstream text;
  text << format.name << " code " << code << ", source " << c.srcWidth << "x" << c.srcHeight << " + "
       << c.srcPadding << " bytes per row, rectangle (" << c.srcRect.x << ", " << c.srcRect.y << ") "
       << c.srcRect.width << "x" << c.srcRect.height << ", factors " << c.xFactor << " x " << c.yFactor
       << ", specials per mille " << c.specialsPerMille;
  return text.str();
}

struct ResizeResult {
  Status status;
  std::vector<std::uint8_t> dst;
  int dstStep;
  Size area;  // the destination area, one pixel and one row into dst
};

bool IsNan(const std::uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value != value;
}

// The buffers agree byte for byte, or for float pixels inside the area, both
// hold a NaN.
bool SameResult(const ResizeFormat& format, const ResizeResult& plain, const ResizeResult& vector) {
  if (vector.dst.size() != plain.dst.size()) return false;
  const auto step = static_cast<std::size_t>(plain.dstStep);
  const auto bpp = static_cast<std::size_t>(format.bytesPerPixel);
  for (std::size_t i = 0; i < plain.dst.size(); ++i) {
    if (plain.dst[i] == vector.dst[i]) continue;
    const std::size_t row = i / step;
    const std::size_t at = i % step;
    const bool inArea = row >= 1 && row <= static_cast<std::size_t>(plain.area.height) && at >= bpp &&
                        at < bpp * (1 + static_cast<std::size_t>(plain.area.width));
    if (!format.floats || !inArea) return false;
    const std::size_t value = i - (at - bpp) % 4;
    if (!IsNan(plain.dst.data() + value) || !IsNan(vector.dst.data() + value)) return false;
  }
  return true;
}

ResizeResult RunResize(const ResizeFormat& format, int code, const ResizeCase& c, const GuardedPixels& src,
                       std::uint32_t seed) {
  const int bpp = format.bytesPerPixel;
  const int columns = std::min(c.srcRect.width, c.srcWidth - c.srcRect.x);
  const int rows = std::min(c.srcRect.height, c.srcHeight - c.srcRect.y);
  const int roiWidth = std::max(1, static_cast<int>(c.xFactor * columns + 1e-7) + c.extraColumns);
  const int roiHeight = std::max(1, static_cast<int>(c.yFactor * rows + 1e-7) + c.extraRows);
  // The area starts one pixel and one row into the destination and has a
  // margin of two pixels and two rows after it, all prefilled.
  GuardedPixels dst = ExactBuffer(roiWidth + 3, roiHeight + 3, bpp, c.dstPadding, true);
  std::mt19937 random(seed);
  FillBytes(dst.AllBytes(), random);
  ResizeResult result;
  result.status = format.resize(src.Data(), Size{c.srcWidth, c.srcHeight}, src.Step(), c.srcRect,
                                dst.Pixel(1, 1), dst.Step(), Size{roiWidth, roiHeight}, c.xFactor, c.yFactor, code);
  result.dst = std::move(dst.AllBytes());
  result.dstStep = dst.Step();
  result.area = Size{roiWidth, roiHeight};
  return result;
}

// A source of random bytes or floats, spanning exactly its rows.
GuardedPixels MakeSource(const ResizeFormat& format, int width, int height, int padding, int specialsPerMille,
                  std::uint32_t seed) {
  GuardedPixels src = ExactBuffer(width, height, format.bytesPerPixel, padding, false);
  std::mt19937 random(seed);
  if (format.floats) {
    FillFloats(src, width * format.bytesPerPixel, height, random, specialsPerMille);
  } else {
    FillBytes(src.AllBytes(), random);
  }
  return src;
}

// Widths (and, transposed, heights) across the vector edges with every pair
// of factors in turn, whole sources and sub-rectangles, odd steps; then every
// pair of factors on a few larger sources. Super-sampling refuses factors
// above 1, so it takes their reciprocals instead (one case keeps a refusal).
std::vector<ResizeCase> ResizeCases(bool floats, int code) {
  std::vector<ResizeCase> cases;
  const auto factor = [code, &cases](double f) {
    return code == imagingkit::InterpolationSuper && f > 1.0 && !cases.empty() ? 1.0 / f : f;
  };
  const int kShortSides[] = {1, 2, 3, 4, 7, 9, 16, 17};
  const std::vector<int> sides = EdgeSides();
  for (std::size_t n = 0; n < sides.size(); ++n) {
    const int side = sides[n];
    const int shortSide = kShortSides[n % std::size(kShortSides)];
    const double along = factor(kFactors[(n + 2) % 6]);
    const double across = factor(kFactors[(n / 6) % 6]);
    const int padding = static_cast<int>(n % 7);
    // NaNs spread over every pixel whose taps reach them, so a few per mille
    // still leave ordinary pixels; every fourth case is thick with specials.
    const int specials = floats ? (n % 4 == 3 ? 300 : 15) : 0;
    const bool subRect = n % 3 == 1 && side > 4;
    const Rect wide = subRect ? Rect{2, shortSide > 2 ? 1 : 0, side - 3, shortSide + 5}
                              : Rect{0, 0, side, shortSide};
    cases.push_back({side, shortSide, padding, wide, along, across, 3 - padding % 4, static_cast<int>(n % 3) - 1,
                     1, specials});
    const Rect tall = subRect ? Rect{shortSide > 2 ? 1 : 0, 3, shortSide + 4, side - 4}
                              : Rect{0, 0, shortSide, side};
    cases.push_back({shortSide, side, padding + 1, tall, across, along, padding % 3, 0,
                     static_cast<int>(n % 3) - 1, specials});
  }
  const struct {
    int width, height;
    Rect rect;
  } kLarger[] = {{23, 19, {0, 0, 23, 19}}, {70, 33, {5, 3, 61, 27}}, {129, 6, {1, 0, 200, 6}}};
  int n = 0;
  for (const auto& larger : kLarger) {
    for (double xFactor : kFactors) {
      for (double yFactor : kFactors) {
        const int specials = floats ? (n % 2 == 1 ? 400 : 10) : 0;
        cases.push_back({larger.width, larger.height, 1 + n % 5, larger.rect, factor(xFactor), factor(yFactor), n % 4, 1, 2,
                         specials});
        ++n;
      }
    }
  }
  return cases;
}

struct ResizeParam {
  const ResizeFormat* format;
  int code;
};

void PrintTo(const ResizeParam& param, std::ostream* out) { *out << param.format->name << " code " << param.code; }

class VectorResize : public SimdLevelTest, public ::testing::WithParamInterface<ResizeParam> {};

TEST_P(VectorResize, WritesThePlainBytesAtEveryLevel) {
  const ResizeFormat& format = *GetParam().format;
  const int code = GetParam().code;
  const std::vector<ResizeCase> cases = ResizeCases(format.floats, code);
  const std::vector<SimdLevel> levels = format.levels();
  int failures = 0;
  int worked = 0;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const ResizeCase& c = cases[n];
    const auto seed = static_cast<std::uint32_t>(n * 7919 + static_cast<std::size_t>(code));
    const GuardedPixels src = MakeSource(format, c.srcWidth, c.srcHeight, c.srcPadding, c.specialsPerMille, seed);
    imagingkit::SetMaximumSimdLevel(SimdLevel::Plain);
    const ResizeResult plain = RunResize(format, code, c, src, seed + 1);
    if (plain.status == imagingkit::StatusOk) ++worked;
    for (SimdLevel level : levels) {
      imagingkit::SetMaximumSimdLevel(level);
      const ResizeResult vector = RunResize(format, code, c, src, seed + 1);
      if ((vector.status != plain.status || !SameResult(format, plain, vector)) && ++failures <= 5) {
        ADD_FAILURE() << Describe(format, code, c) << ": " << LevelName(level) << " status " << vector.status
                      << ", plain " << plain.status << "; " << FirstDifference(plain.dst, vector.dst, plain.dstStep);
      }
    }
  }
  // The table is there to exercise the loops, not their refusals (a side of
  // 1 at factor 0.37 writes nothing, and super-sampling keeps one refusal).
  EXPECT_GT(worked, static_cast<int>(cases.size()) * 9 / 10);
}

std::vector<ResizeParam> AllResizeParams() {
  std::vector<ResizeParam> params;
  for (const ResizeFormat& format : kResizeFormats) {
    for (int code : kCodes) params.push_back({&format, code});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Simd, VectorResize, ::testing::ValuesIn(AllResizeParams()),
                         [](const ::testing::TestParamInfo<ResizeParam>& info) {
                           return std::string(info.param.format->name) + "Code" + std::to_string(info.param.code);
                         });

// ---- Rotation -------------------------------------------------------------

using RotateFunction = Status (*)(const std::uint8_t*, Size, int, Rect, std::uint8_t*, int, Rect, double, double,
                                  double, int);

struct RotateFormat {
  const char* name;
  RotateFunction rotate;
  int bytesPerPixel;
  std::vector<SimdLevel> (*levels)();
};

template <int Channels>
std::vector<SimdLevel> FillLevels() {
  return VectorLevels(imagingkit::rotate::kMixTileVariants<Channels>);
}

const RotateFormat kRotateFormats[] = {{"Gray8", imagingkit::RotateCenterGray8, 1, FillLevels<1>},
                                       {"Rgb8", imagingkit::RotateCenterRgb8, 3, FillLevels<3>},
                                       {"Rgba8", imagingkit::RotateCenterRgba8, 4, FillLevels<4>}};

// 90 and 270 with whole shifts move whole pixels; with the centre off the
// pixel grid they interpolate.
const double kAngles[] = {30.0, 45.0, 90.0, 123.4, -17.0, 270.0};

struct RotateCase {
  int srcWidth, srcHeight, srcPadding;
  Rect srcRect;
  int dstWidth, dstHeight, dstPadding;
  Rect dstRect;
  double angle, xCenter, yCenter;
};

std::string Describe(const RotateFormat& format, int code, const RotateCase& c) {
  std::ostringstream text;
  text << format.name << (code < 0 ? " smoothed" : "") << ", source " << c.srcWidth << "x" << c.srcHeight << " + "
       << c.srcPadding << " bytes per row, rectangle (" << c.srcRect.x << ", " << c.srcRect.y << ") "
       << c.srcRect.width << "x" << c.srcRect.height << ", destination " << c.dstWidth << "x" << c.dstHeight
       << " rectangle (" << c.dstRect.x << ", " << c.dstRect.y << ") " << c.dstRect.width << "x" << c.dstRect.height
       << ", angle " << c.angle << " about (" << c.xCenter << ", " << c.yCenter << ")";
  return text.str();
}

// Destination widths (and, in the second run, heights) across the vector
// widths and the 64 x 32 tiles of the fill, each with every angle, about
// the image centre or a point off the pixel grid, with sub-rectangles on
// both sides and odd steps.
std::vector<RotateCase> RotateCases() {
  std::vector<RotateCase> cases;
  const int kOtherSides[] = {2, 3, 9, 17, 33};
  std::vector<int> widths = EdgeSides();
  int n = 0;
  for (int width : widths) {
    for (double angle : kAngles) {
      const int height = width >= 127 ? 41 : kOtherSides[n % std::size(kOtherSides)];
      const bool sub = n % 3 == 2 && width > 3;
      const Rect srcRect = sub ? Rect{1, 1, width - 2, height - 1} : Rect{0, 0, width, height};
      const Rect dstRect = sub ? Rect{2, 1, width, height} : Rect{0, 0, width, height};
      const bool onGrid = n % 2 == 0;
      const double xCenter = onGrid ? width / 2 : width / 2.0 + 0.3;
      const double yCenter = onGrid ? height / 2 : height / 2.0 - 0.45;
      cases.push_back({width, height, n % 5, srcRect, width + 3, height + 2, (n + 2) % 7, dstRect, angle, xCenter,
                       yCenter});
      ++n;
    }
  }
  const int kHeights[] = {1, 2, 3, 5, 8, 31, 32, 33, 63, 64, 65, 70, 127, 129};
  for (int height : kHeights) {
    for (double angle : kAngles) {
      const int width = 37;
      cases.push_back({width, height, 3, Rect{0, 0, width, height}, width + 5, height + 4, 1,
                       Rect{1, 2, width + 3, height + 1}, angle, width / 2.0 + 0.25 * (n % 3), height / 2.0});
      ++n;
    }
  }
  return cases;
}

struct RotateResult {
  Status status;
  std::vector<std::uint8_t> dst;
  int dstStep;
};

RotateResult RunRotate(const RotateFormat& format, int code, const RotateCase& c, const GuardedPixels& src,
                       std::uint32_t seed) {
  GuardedPixels dst = ExactBuffer(c.dstWidth, c.dstHeight, format.bytesPerPixel, c.dstPadding, true);
  std::mt19937 random(seed);
  FillBytes(dst.AllBytes(), random);
  RotateResult result;
  result.status = format.rotate(src.Data(), Size{c.srcWidth, c.srcHeight}, src.Step(), c.srcRect,
                                dst.Data(), dst.Step(), c.dstRect, c.angle, c.xCenter, c.yCenter, code);
  result.dst = std::move(dst.AllBytes());
  result.dstStep = dst.Step();
  return result;
}

struct RotateParam {
  const RotateFormat* format;
  bool smooth;
};

void PrintTo(const RotateParam& param, std::ostream* out) {
  *out << param.format->name << (param.smooth ? " smoothed" : " linear");
}

class VectorRotate : public SimdLevelTest, public ::testing::WithParamInterface<RotateParam> {};

TEST_P(VectorRotate, WritesThePlainBytesAtEveryLevel) {
  const RotateFormat& format = *GetParam().format;
  const int code = imagingkit::InterpolationLinear | (GetParam().smooth ? imagingkit::RotateSmoothEdge : 0);
  const std::vector<RotateCase> cases = RotateCases();
  const std::vector<SimdLevel> levels = format.levels();
  int failures = 0;
  int worked = 0;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const RotateCase& c = cases[n];
    const auto seed = static_cast<std::uint32_t>(n * 104729 + 17);
    GuardedPixels src = ExactBuffer(c.srcWidth, c.srcHeight, format.bytesPerPixel, c.srcPadding, false);
    std::mt19937 random(seed);
    FillBytes(src.AllBytes(), random);
    imagingkit::SetMaximumSimdLevel(SimdLevel::Plain);
    const RotateResult plain = RunRotate(format, code, c, src, seed + 1);
    if (plain.status == imagingkit::StatusOk) ++worked;
    for (SimdLevel level : levels) {
      imagingkit::SetMaximumSimdLevel(level);
      const RotateResult vector = RunRotate(format, code, c, src, seed + 1);
      if ((vector.status != plain.status || vector.dst != plain.dst) && ++failures <= 5) {
        ADD_FAILURE() << Describe(format, code, c) << ": " << LevelName(level) << " status " << vector.status
                      << ", plain " << plain.status << "; " << FirstDifference(plain.dst, vector.dst, plain.dstStep);
      }
    }
  }
  EXPECT_GT(worked, static_cast<int>(cases.size()) * 3 / 4);
}

std::vector<RotateParam> AllRotateParams() {
  std::vector<RotateParam> params;
  for (const RotateFormat& format : kRotateFormats) {
    params.push_back({&format, false});
    params.push_back({&format, true});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Simd, VectorRotate, ::testing::ValuesIn(AllRotateParams()),
                         [](const ::testing::TestParamInfo<RotateParam>& info) {
                           return std::string(info.param.format->name) + (info.param.smooth ? "Smoothed" : "Linear");
                         });

}  // namespace
