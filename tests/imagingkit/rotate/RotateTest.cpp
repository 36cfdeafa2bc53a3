// The kit rotation: refusals, whole-pixel moves, the interpolating path
// against a literal back-mapping, and the edge smoothing, always into guarded
// destination buffers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "ImagingKit/Rotate.h"
#include "ResampleTestSupport.h"
#include "gtest/gtest.h"

namespace {

using imagingkit::Rect;
using imagingkit::Size;
using imagingkit::Status;
using resampletest::SentinelPlane;
using resampletest::kSentinel;

// The only interpolation code these tests drive; the refusal table shows codes 1 and 4, and the
// smoothing flag on its own, returning StatusInterpolationError.
constexpr int kLinear = 2;
// The smoothing flag combined with the linear code. The angle, centre and size checks are expected
// to behave the same with or without the flag.
constexpr int kSmoothLinear = imagingkit::RotateSmoothEdge | kLinear;
constexpr double kPi = 3.14159265358979323846;

// The turn written out as the rule states it.
struct ReferenceTurn {
  // c and s are the cosine and sine of the reduced angle; sx and sy are the shift that keeps the
  // centre fixed.
  double c, s, sx, sy;

  ReferenceTurn(double angle, double cx, double cy) {
    // std::trunc rounds toward zero, so -45 stays -45 and the next line lifts it to 315, while 405
    // becomes 45.
    double a = angle - std::trunc(angle / 360) * 360;
    if (a < 0) a += 360;
    // Quarter turns take exact 0, 1 and -1 rather than std::cos and std::sin, which would leave
    // tiny non-zero terms and blur whole-pixel comparisons.
    if (a == 0 || a == 90 || a == 180 || a == 270) {
      c = a == 0 ? 1 : a == 180 ? -1 : 0;
      s = a == 90 ? 1 : a == 270 ? -1 : 0;
    } else {
      c = std::cos(a * kPi / 180);
      s = std::sin(a * kPi / 180);
    }
    // With these shifts Back(cx, cy) gives back (cx, cy). For example, 90 degrees about (4, 3)
    // gives c = 0, s = 1, sx = 1 and sy = 7, and Back(4, 3) yields x = -(3 - 7) = 4 and y = 4 - 1
    // = 3.
    sx = cx - cx * c - cy * s;
    sy = cy - cy * c + cx * s;
  }

  // Source position of destination pixel (X, Y).
  void Back(int X, int Y, double* x, double* y) const {
    *x = c * (X - sx) - s * (Y - sy);
    *y = s * (X - sx) + c * (Y - sy);
  }
};

// Bilinear value of channel ch at (x, y) of the source.
double Bilinear(const GuardedPixels& src, int ch, double x, double y) {
  // Clamping to Width() - 2 keeps x0 + 1 inside the source. On a 9-wide source, x = 8 gives x0 = 7
  // and fx = 1, which is exactly column 8. Callers pass only non-negative positions.
  const int x0 = std::min(static_cast<int>(std::floor(x)), src.Width() - 2);
  const int y0 = std::min(static_cast<int>(std::floor(y)), src.Height() - 2);
  const double fx = x - x0, fy = y - y0;
  auto v = [&](int px, int py) { return static_cast<double>(src.Pixel(px, py)[ch]); };
  // This is the usual bilinear weighting: first mix along x on rows y0 and y0 + 1, then mix those
  // two along y.
  return (1 - fy) * ((1 - fx) * v(x0, y0) + fx * v(x0 + 1, y0)) +
         fy * ((1 - fx) * v(x0, y0 + 1) + fx * v(x0 + 1, y0 + 1));
}

using KitRotate = Status (*)(const std::uint8_t*, Size, int, Rect, std::uint8_t*, int, Rect, double,
                             double, double, int);

// Any channel count other than 1 or 3 gets the four-channel kit function.
KitRotate KitFor(int channels) {
  return channels == 1 ? imagingkit::RotateCenterGray8
         : channels == 3 ? imagingkit::RotateCenterRgb8
                         : imagingkit::RotateCenterRgba8;
}

struct Turned {
  GuardedPixels src;
  GuardedPixels dst;
  Rect dstRect;
  Status status;
};

// Turns a random width x height source into a destination two pixels larger
// on every side, whose inner part at (2, 2) is the destination rectangle.
Turned Turn(int channels, int width, int height, double angle, double cx, double cy, int code,
            std::uint32_t seed = 3) {
  // The two-pixel ring around dstRect lies outside the destination rectangle, so every byte of it
  // must still read kSentinel after the call.
  Turned t{SentinelPlane(width, height, channels), SentinelPlane(width + 4, height + 4, channels),
           Rect{2, 2, width, height}, imagingkit::StatusOk};
  // The seed is fixed by default, so two Turn calls with the same size get identical sources, and
  // their destinations can be compared byte for byte.
  resampletest::FillRandomBytes(t.src.Data(), t.src.Step(), width * channels, height, seed);
  // The whole source is the source rectangle. Angle, centre and code are passed through unchanged.
  t.status = KitFor(channels)(t.src.Data(), Size{width, height}, t.src.Step(),
                              Rect{0, 0, width, height}, t.dst.Data(), t.dst.Step(), t.dstRect,
                              angle, cx, cy, code);
  return t;
}

// The rectangle is half-open: x + width and y + height are already outside it.
bool InRect(const Rect& r, int X, int Y) {
  return X >= r.x && X < r.x + r.width && Y >= r.y && Y < r.y + r.height;
}

struct TurnCase {
  double angle, cx, cy;
};

// Lets gtest print a case as its angle and centre instead of raw bytes.
void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << c.angle << " degrees about (" << c.cx << ", " << c.cy << ")";
}

class RotateAgainstReference
    : public ::testing::TestWithParam<std::tuple<int /*channels*/, TurnCase>> {};

// Without smoothing every pixel clearly inside the outline is the literal
// bilinear value and every pixel clearly outside it, or outside the
// destination rectangle, is untouched.
TEST_P(RotateAgainstReference, InterpolatesInsideAndLeavesTheRest) {
  const int channels = std::get<0>(GetParam());
  const TurnCase tc = std::get<1>(GetParam());
  // A 9 x 7 source means valid source positions run from 0 to 8 in x and 0 to 6 in y, which are
  // the bounds used below. The destination is 13 x 11.
  Turned t = Turn(channels, 9, 7, tc.angle, tc.cx, tc.cy, kLinear);
  ASSERT_EQ(t.status, imagingkit::StatusOk);
  ASSERT_TRUE(t.dst.GuardsIntact());
  const ReferenceTurn turn(tc.angle, tc.cx, tc.cy);
  // Positions within 1e-6 of the outline are neither inside nor outside, because rounding could
  // put them either way. Such pixels are not checked.
  constexpr double kMargin = 1e-6;
  for (int Y = 0; Y < t.dst.Height(); ++Y) {
    for (int X = 0; X < t.dst.Width(); ++X) {
      double x, y;
      turn.Back(X, Y, &x, &y);
      const bool inside = x >= kMargin && x <= 8 - kMargin && y >= kMargin && y <= 6 - kMargin;
      const bool outside = x < -kMargin || x > 8 + kMargin || y < -kMargin || y > 6 + kMargin;
      for (int ch = 0; ch < channels; ++ch) {
        const int value = t.dst.Pixel(X, Y)[ch];
        if (!InRect(t.dstRect, X, Y) || outside) {
          ASSERT_EQ(value, kSentinel) << X << "," << Y;
        } else if (inside) {
          // A tolerance of half a level allows the kit to round the exact bilinear value to the
          // nearest integer.
          ASSERT_NEAR(value, Bilinear(t.src, ch, x, y), 0.5 + 1e-6) << X << "," << Y;
        }
      }
    }
  }
}

// Three channel counts times eleven turns gives 33 runs. The turns cover quarter turns, a negative
// angle, an angle above 360, and fractional centres.
INSTANTIATE_TEST_SUITE_P(
    Kit, RotateAgainstReference,
    ::testing::Combine(::testing::Values(1, 3, 4),
                       ::testing::Values(TurnCase{0, 4, 3}, TurnCase{17, 4, 3}, TurnCase{30, 4.5, 3.25},
                                         TurnCase{90, 4.5, 3}, TurnCase{123.4, 2, 5},
                                         TurnCase{180, 4, 3}, TurnCase{200, 4.5, 3.5},
                                         TurnCase{270, 3, 3}, TurnCase{-45, 4, 3},
                                         TurnCase{405, 4, 3}, TurnCase{333, 6.3, 1.7})));

// Angles are reduced to [0, 360) before anything else.
TEST(KitRotate, EquivalentAnglesGiveTheSameResult) {
  // Each pair differs by whole turns: 1000 - 2 * 360 = 280, and -330 + 360 = 30.
  const std::pair<double, double> same[] = {{450, 90}, {-90, 270}, {-270, 90}, {720, 0},
                                            {390, 30}, {-330, 30}, {1000, 280}};
  for (const auto& [angle, reduced] : same) {
    Turned a = Turn(3, 8, 6, angle, 4, 3, kSmoothLinear);
    Turned b = Turn(3, 8, 6, reduced, 4, 3, kSmoothLinear);
    ASSERT_EQ(a.status, imagingkit::StatusOk);
    for (int y = 0; y < a.dst.Height(); ++y) {
      // Each row is compared from pixel 0 across the full plane width, ring included, but the
      // guard tail after each row is left out.
      EXPECT_EQ(std::memcmp(a.dst.Pixel(0, y), b.dst.Pixel(0, y), a.dst.Width() * 3), 0)
          << angle << " against " << reduced << " row " << y;
    }
  }
}

// A quarter turn with whole shifts moves pixels whole, so sources narrower
// than 2 turn too; any other angle needs 2 x 2.
TEST(KitRotate, OneColumnSourcesTurnOnlyByQuarterTurns) {
  // The one-column source holds 10, 11, 12, 13 and 14 from top to bottom.
  GuardedPixels src = SentinelPlane(1, 5, 1);
  for (int y = 0; y < 5; ++y) *src.Pixel(0, y) = static_cast<std::uint8_t>(10 + y);
  GuardedPixels turned = SentinelPlane(1, 5, 1);
  // About (0, 2): source (0, y) goes to (y - 2, 2).
  ASSERT_EQ(imagingkit::RotateCenterGray8(src.Data(), Size{1, 5}, src.Step(), Rect{0, 0, 1, 5},
                                          turned.Data(), turned.Step(), Rect{0, 0, 1, 5}, 90, 0, 2,
                                          kSmoothLinear),
            imagingkit::StatusOk);
  // Only source row 2 lands in column 0 of the one-column destination, so pixel (0, 2) gets 12 and
  // the other four keep the sentinel.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(*turned.Pixel(0, y), y == 2 ? 12 : kSentinel) << y;
  GuardedPixels slanted = SentinelPlane(1, 5, 1);
  // At 45 degrees the interpolating path needs a 2 x 2 source, so a one-column source is refused
  // before anything is written.
  EXPECT_EQ(imagingkit::RotateCenterGray8(src.Data(), Size{1, 5}, src.Step(), Rect{0, 0, 1, 5},
                                          slanted.Data(), slanted.Step(), Rect{0, 0, 1, 5}, 45, 0,
                                          2, kSmoothLinear),
            imagingkit::StatusSizeError);
  EXPECT_TRUE(slanted.PixelsUntouched());
  EXPECT_TRUE(slanted.GuardsIntact());
}

// Smoothing only changes pixels next to a slanting side: deep inside the
// outline and far outside it the result is the unsmoothed one, and the
// changed pixels lie between the picture and the background.
TEST(KitRotate, SmoothEdgeBlendsOnlyAlongSlantingSides) {
  for (double angle : {30.0, 123.4, 300.0}) {
    GuardedPixels src = SentinelPlane(12, 10, 1);
    // A flat 200 picture over a 0 background means any smoothed pixel must fall between those two
    // values.
    src.FillPixels(200);
    // Each call builds a fresh destination, so the plain and smoothed results start from the same
    // background.
    auto turn = [&](int code) {
      GuardedPixels dst = SentinelPlane(12, 10, 1);
      dst.FillPixels(0);
      EXPECT_EQ(imagingkit::RotateCenterGray8(src.Data(), Size{12, 10}, src.Step(),
                                              Rect{0, 0, 12, 10}, dst.Data(), dst.Step(),
                                              Rect{0, 0, 12, 10}, angle, 6, 5, code),
                imagingkit::StatusOk);
      EXPECT_TRUE(dst.GuardsIntact());
      return dst;
    };
    const GuardedPixels plain = turn(kLinear);
    const GuardedPixels smooth = turn(kSmoothLinear);
    const ReferenceTurn reference(angle, 6, 5);
    bool blended = false;
    for (int Y = 0; Y < 10; ++Y) {
      for (int X = 0; X < 12; ++X) {
        double x, y;
        reference.Back(X, Y, &x, &y);
        // This is the distance in source coordinates to the nearest side of the 12 x 10 source.
        // For example, x = -0.5 with the other terms larger gives a depth of -0.5.
        const double depth = std::min({x, 11 - x, y, 9 - y});  // < 0 outside
        const int p = *plain.Pixel(X, Y);
        const int q = *smooth.Pixel(X, Y);
        // Only a band 1.5 wide on either side of the outline may differ between the plain and
        // smoothed results.
        if (depth > 1.5 || depth < -1.5) {
          EXPECT_EQ(q, p) << angle << ": " << X << "," << Y;
        } else {
          EXPECT_LE(q, 200);
          // At least one strictly intermediate value shows that the flag actually changed
          // something at this angle.
          blended = blended || (q > 0 && q < 200);
        }
        // Without smoothing, nothing outside the outline is written, so the background 0 remains.
        if (depth < -1e-6) {
          EXPECT_EQ(p, 0) << "unsmoothed, outside: " << X << "," << Y;
        }
      }
    }
    EXPECT_TRUE(blended) << angle;
  }
}

// Sides along the axes are not smoothed: a quarter turn on the interpolating
// path gives the same pixels with and without the flag.
TEST(KitRotate, QuarterTurnsAreNotSmoothed) {
  // A quarter turn about (2.5, 3) gives a shift of (-0.5, 5.5). Because that shift is not whole,
  // the interpolating path runs rather than a whole-pixel move.
  Turned plain = Turn(4, 6, 6, 90, 2.5, 3, kLinear);
  Turned smooth = Turn(4, 6, 6, 90, 2.5, 3, kSmoothLinear);
  ASSERT_EQ(smooth.status, imagingkit::StatusOk);
  for (int y = 0; y < plain.dst.Height(); ++y) {
    EXPECT_EQ(std::memcmp(plain.dst.Pixel(0, y), smooth.dst.Pixel(0, y), plain.dst.Width() * 4), 0) << y;
  }
}

// Arguments of one call, starting from a valid one that each case breaks.
struct RotateArgs {
  // Each default below forms a valid call on a 6 x 6 gray source and a 12 x 12 destination. A case
  // changes just one field.
  bool nullSrc = false;
  bool nullDst = false;
  Size srcSize{6, 6};
  int srcStep = 0;  // 0: the plane's
  Rect srcRect{0, 0, 6, 6};
  // As with srcStep, 0 means the destination plane's own step is used.
  int dstStep = 0;
  Rect dstRect{0, 0, 6, 6};
  double angle = 30;
  double cx = 3;
  double cy = 3;
  int interpolation = kSmoothLinear;
};

struct RefusalCase {
  const char* name;
  void (*breakArgs)(RotateArgs&);
  Status expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The destination plane's step is 12 + 5 = 17 bytes, so x = 14 with width 6 runs past it. At 180
// degrees the shift cx - cx * c is 2 * cx, and 2e308 is beyond the double range. A source
// rectangle starting at x = 6 yields StatusNoOperation rather than an error.
const RefusalCase kRefusals[] = {
    {"NullSource", [](RotateArgs& a) { a.nullSrc = true; }, imagingkit::StatusNullPointerError},
    {"NullDestination", [](RotateArgs& a) { a.nullDst = true; }, imagingkit::StatusNullPointerError},
    {"SourceWidthZero", [](RotateArgs& a) { a.srcSize.width = 0; }, imagingkit::StatusSizeError},
    {"RectHeightNegative", [](RotateArgs& a) { a.srcRect.height = -1; }, imagingkit::StatusSizeError},
    {"RectOriginNegative", [](RotateArgs& a) { a.srcRect.y = -1; }, imagingkit::StatusSizeError},
    {"RectOriginPastWidth", [](RotateArgs& a) { a.srcRect.x = 6; }, imagingkit::StatusNoOperation},
    {"DestinationWidthZero", [](RotateArgs& a) { a.dstRect.width = 0; }, imagingkit::StatusSizeError},
    {"DestinationOriginNegative", [](RotateArgs& a) { a.dstRect.x = -1; }, imagingkit::StatusSizeError},
    {"SourceStepShort", [](RotateArgs& a) { a.srcStep = 5; }, imagingkit::StatusStepError},
    {"DestinationStepNegative", [](RotateArgs& a) { a.dstStep = -8; }, imagingkit::StatusStepError},
    // The destination rectangle reaches past the row.
    {"DestinationRectPastStep", [](RotateArgs& a) { a.dstRect.x = 14; }, imagingkit::StatusStepError},
    {"AngleNaN", [](RotateArgs& a) { a.angle = kNaN; }, imagingkit::StatusBadArgumentError},
    {"AngleInfinite", [](RotateArgs& a) { a.angle = -kInfinity; }, imagingkit::StatusBadArgumentError},
    {"CentreNaN", [](RotateArgs& a) { a.cy = kNaN; }, imagingkit::StatusBadArgumentError},
    {"ShiftOverflows", [](RotateArgs& a) { a.angle = 180; a.cx = 1e308; },
     imagingkit::StatusBadArgumentError},
    {"NearestCode", [](RotateArgs& a) { a.interpolation = 1; }, imagingkit::StatusInterpolationError},
    {"CubicCode", [](RotateArgs& a) { a.interpolation = 4; }, imagingkit::StatusInterpolationError},
    {"FlagAlone", [](RotateArgs& a) { a.interpolation = imagingkit::RotateSmoothEdge; },
     imagingkit::StatusInterpolationError},
    {"NarrowOnTheInterpolatingPath", [](RotateArgs& a) { a.srcRect.width = 1; },
     imagingkit::StatusSizeError},
    {"LowOnTheInterpolatingPath", [](RotateArgs& a) { a.srcRect.y = 5; }, imagingkit::StatusSizeError},
};

class RotateRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RotateRefusal, WritesNothing) {
  // Filling the source with 9 means any write into the destination would show up as a changed
  // byte.
  GuardedPixels src = SentinelPlane(6, 6, 1);
  src.FillPixels(9);
  GuardedPixels dst = SentinelPlane(12, 12, 1);
  RotateArgs args;
  GetParam().breakArgs(args);
  // A step of 0 in the arguments stands for the plane's own step, so only the broken field differs
  // from a valid call.
  const Status status = imagingkit::RotateCenterGray8(
      args.nullSrc ? nullptr : src.Data(), args.srcSize, args.srcStep == 0 ? src.Step() : args.srcStep,
      args.srcRect, args.nullDst ? nullptr : dst.Data(), args.dstStep == 0 ? dst.Step() : args.dstStep,
      args.dstRect, args.angle, args.cx, args.cy, args.interpolation);
  EXPECT_EQ(status, GetParam().expected);
  EXPECT_TRUE(dst.PixelsUntouched());
  EXPECT_TRUE(dst.GuardsIntact());
}

// Each case runs under its own name.
INSTANTIATE_TEST_SUITE_P(Kit, RotateRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KitRotate, RefusesSourceAndDestinationSharingBytes) {
  GuardedPixels plane = SentinelPlane(6, 6, 3);
  plane.FillPixels(9);
  // Source and destination are the same plane, so they overlap completely.
  EXPECT_EQ(imagingkit::RotateCenterRgb8(plane.Data(), Size{6, 6}, plane.Step(), Rect{0, 0, 6, 6},
                                         plane.Data(), plane.Step(), Rect{0, 0, 6, 6}, 30, 3, 3,
                                         kSmoothLinear),
            imagingkit::StatusBadArgumentError);
  for (int y = 0; y < 6; ++y) {
    // Eighteen bytes is 6 pixels times 3 channels, so the full pixel part of each row must still
    // hold 9.
    for (int b = 0; b < 18; ++b) ASSERT_EQ(plane.Pixel(0, y)[b], 9);
  }
}

// A centre far away turns the picture out of the destination: nothing is
// written, and nothing is read outside the source.
TEST(KitRotate, FarCentresWriteNothing) {
  for (double angle : {90.0, 30.0}) {
    // With a centre this far off, the turned picture misses the 10 x 10 destination entirely. That
    // is reported as StatusOk, not as a refusal.
    Turned t = Turn(3, 6, 6, angle, 1e12, -3e15, kSmoothLinear);
    EXPECT_EQ(t.status, imagingkit::StatusOk);
    EXPECT_TRUE(t.dst.PixelsUntouched());
    EXPECT_TRUE(t.dst.GuardsIntact());
  }
}

}  // namespace
