// The mirror's and the channel swap's vector loops against their plain
// loops: each call is run at the level of every entry of the operation's
// variant table that this processor runs, and the whole buffer, bytes
// between rows included, must come out as at the plain level.
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "VectorLevels.h"
#include "ImagingKit/ChannelSwap.h"
#include "ImagingKit/Mirror.h"
#include "ChannelSwapVariants.h"
#include "ImagingKit/SimdLevel.h"
#include "MirrorVariants.h"
#include "gtest/gtest.h"

namespace {

using imagingkit::SimdLevel;
using imagingkit::Size;
using imagingkit::Status;

using drelix::testing::VectorLevels;

// Random bytes spanning rows of width pixels at this step; the last row ends
// with its last pixel unless wholeRows, so a read or write past the image is
// caught by the address sanitizer.
std::vector<std::uint8_t> RandomRows(int step, int rowBytes, int height, bool wholeRows, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(step) +
                                  static_cast<std::size_t>(wholeRows ? step : rowBytes));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(random));
  return bytes;
}

// Sides on both sides of the vector widths: 1 to 70, then around 128 and 256.
std::vector<int> EdgeSides() {
  std::vector<int> sides;
  for (int side = 1; side <= 70; ++side) sides.push_back(side);
  for (int side : {127, 129, 257}) sides.push_back(side);
  return sides;
}

struct PlaneCase {
  int width, height, padding;
};

// Every edge width over a few heights and odd row paddings, and tall images.
std::vector<PlaneCase> PlaneCases() {
  std::vector<PlaneCase> cases;
  const int kHeights[] = {1, 2, 3, 6, 9};
  int n = 0;
  for (int width : EdgeSides()) {
    cases.push_back({width, kHeights[n % 5], n % 7});
    ++n;
  }
  for (int height : {17, 64, 129}) cases.push_back({5 + height % 11, height, height % 4});
  return cases;
}

std::string FirstDifference(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
                            int step) {
  for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (expected[i] != actual[i]) {
      std::ostringstream text;
      text << "first differing byte at row " << i / static_cast<std::size_t>(step) << ", byte "
           << i % static_cast<std::size_t>(step) << ": plain " << int{expected[i]} << ", vector " << int{actual[i]};
      return text.str();
    }
  }
  return "sizes differ";
}

class SimdVectorPaths : public ::testing::Test {
 protected:
  void TearDown() override { imagingkit::SetMaximumSimdLevel(imagingkit::WidestSupportedSimdLevel()); }

  // Runs operation on a fresh copy of start at the plain level and then at
  // every vector level, and reports the first level whose status or buffer
  // differs.
  template <class Operation>
  void ExpectLevelsAgree(const std::vector<SimdLevel>& levels, const std::vector<std::uint8_t>& start, int step,
                         const std::string& what, Operation operation) {
    std::vector<std::uint8_t> plain = start;
    imagingkit::SetMaximumSimdLevel(SimdLevel::Plain);
    const Status plainStatus = operation(plain);
    EXPECT_EQ(plainStatus, imagingkit::StatusOk) << what;
    for (SimdLevel level : levels) {
      std::vector<std::uint8_t> vector = start;
      imagingkit::SetMaximumSimdLevel(level);
      const Status status = operation(vector);
      if (status != plainStatus || vector != plain) {
        ++failures_;
        ADD_FAILURE() << what << " at level " << static_cast<int>(level) << ": status " << status << ", plain "
                      << plainStatus << "; " << FirstDifference(plain, vector, step);
      }
    }
  }

  int failures_ = 0;
};

using MirrorFunction = Status (*)(std::uint8_t*, int, Size, imagingkit::MirrorAxis);

TEST_F(SimdVectorPaths, MirrorMatchesThePlainLoopsOnBothAxes) {
  const struct {
    int pixelBytes;
    MirrorFunction mirror;
  } kFormats[] = {{1, imagingkit::MirrorGray8InPlace},
                  {3, imagingkit::MirrorRgb8InPlace},
                  {4, imagingkit::MirrorRgba8InPlace}};
  const std::vector<SimdLevel> levels = VectorLevels(imagingkit::mirror::kReverseRgbVariants);
  std::uint32_t seed = 1;
  for (const auto& format : kFormats) {
    for (imagingkit::MirrorAxis axis : {imagingkit::MirrorAxisHorizontal, imagingkit::MirrorAxisVertical}) {
      for (const PlaneCase& c : PlaneCases()) {
        if (failures_ >= 5) return;
        const int rowBytes = c.width * format.pixelBytes;
        const int step = rowBytes + c.padding;
        const std::vector<std::uint8_t> start = RandomRows(step, rowBytes, c.height, false, seed++);
        std::ostringstream what;
        what << format.pixelBytes << "-byte mirror on axis " << axis << ", " << c.width << "x" << c.height
             << ", step " << step;
        ExpectLevelsAgree(levels, start, step, what.str(), [&](std::vector<std::uint8_t>& image) {
          return format.mirror(image.data(), step, Size{c.width, c.height}, axis);
        });
      }
    }
  }
}

// Orders that swap, rotate, keep and repeat channels.
const int kRgbOrders[][3] = {{2, 1, 0}, {0, 1, 2}, {1, 2, 0}, {0, 0, 0}, {2, 2, 1}};
const int kRgbaOrders[][4] = {{3, 2, 1, 0}, {2, 1, 0, 3}, {0, 1, 2, 3}, {1, 2, 3, 0}, {0, 0, 0, 0}, {3, 3, 1, 2}};

TEST_F(SimdVectorPaths, RgbChannelSwapMatchesThePlainLoop) {
  const std::vector<SimdLevel> levels = VectorLevels(imagingkit::channelswap::kReorderVariants<3>);
  std::uint32_t seed = 100;
  for (const auto& order : kRgbOrders) {
    for (const PlaneCase& c : PlaneCases()) {
      if (failures_ >= 5) return;
      const int rowBytes = c.width * 3;
      const int srcStep = rowBytes + c.padding;
      const int dstStep = rowBytes + (c.padding + 3) % 5;
      const std::vector<std::uint8_t> src = RandomRows(srcStep, rowBytes, c.height, false, seed++);
      const std::vector<std::uint8_t> start = RandomRows(dstStep, rowBytes, c.height, true, seed++);
      std::ostringstream what;
      what << "order " << order[0] << order[1] << order[2] << ", " << c.width << "x" << c.height << ", steps "
           << srcStep << " and " << dstStep;
      ExpectLevelsAgree(levels, start, dstStep, what.str(), [&](std::vector<std::uint8_t>& dst) {
        return imagingkit::SwapChannelsRgb8(src.data(), srcStep, dst.data(), dstStep, Size{c.width, c.height},
                                            order);
      });
    }
  }
}

TEST_F(SimdVectorPaths, RgbaChannelSwapInPlaceMatchesThePlainLoop) {
  const std::vector<SimdLevel> levels = VectorLevels(imagingkit::channelswap::kReorderVariants<4>);
  std::uint32_t seed = 1000;
  for (const auto& order : kRgbaOrders) {
    for (const PlaneCase& c : PlaneCases()) {
      if (failures_ >= 5) return;
      const int rowBytes = c.width * 4;
      const int step = rowBytes + c.padding;
      const std::vector<std::uint8_t> start = RandomRows(step, rowBytes, c.height, false, seed++);
      std::ostringstream what;
      what << "order " << order[0] << order[1] << order[2] << order[3] << ", " << c.width << "x" << c.height
           << ", step " << step;
      ExpectLevelsAgree(levels, start, step, what.str(), [&](std::vector<std::uint8_t>& image) {
        return imagingkit::SwapChannelsRgba8InPlace(image.data(), step, Size{c.width, c.height}, order);
      });
    }
  }
}

}  // namespace
