// The engine's blend kernel against the literal column-outer blend, bit for
// bit, on random frames, weights, zoom factors and centres.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "BlendZoomed.h"
#include "ImagingKit/SimdLevel.h"
#include "ReferenceCompositor.h"
#include "ImagingKit/SimdVariants.h"

namespace drelix::testing {
namespace {

TIppiImage ToEngineImage(const RefImage& ref) {
  TIppiImage image(Rgb8);
  image.Allocate(ref.width, ref.height);
  for (int r = 0; r < ref.height && ref.width > 0; ++r) {
    std::memcpy(image.Row(r), ref.At(0, r), static_cast<std::size_t>(ref.width) * 3);
  }
  return image;
}

RefImage FromEngineImage(const TIppiImage& image) {
  RefImage ref = RefImage::Black(image.width, image.height);
  for (int r = 0; r < image.height && image.width > 0; ++r) {
    std::memcpy(ref.At(0, r), image.Row(r), static_cast<std::size_t>(image.width) * 3);
  }
  return ref;
}

RefImage RandomImage(std::mt19937& random, int w, int h) {
  RefImage image = RefImage::Black(w, h);
  for (auto& b : image.pixels) b = static_cast<std::uint8_t>(random());
  return image;
}

void ExpectLiteralBlendOnRandomInputs(std::uint32_t seed, int trials) {
  std::mt19937 random(seed);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

  for (int trial = 0; trial < trials; ++trial) {
    const int W = pick(1, 37);
    const int H = pick(1, 29);
    // Usually frame-sized; sometimes the composite kept another size.
    const bool otherSize = pick(0, 3) == 0;
    const int Wg = otherSize ? pick(0, 45) : W;
    const int Hg = otherSize ? pick(0, 35) : H;
    const RefImage target = RandomImage(random, W, H);
    const RefImage accumulator = RandomImage(random, Wg, Hg);

    // Weights mostly in the slider's range, some beyond it so bytes wrap.
    const float w = pick(0, 4) == 0 ? uniform(-2.0f, 3.0f) : uniform(0.05f, 1.0f);
    const float z = pick(0, 4) == 0 ? uniform(-1.5f, 2.5f) : uniform(0.0f, 0.1f);
    const bool outside = pick(0, 2) == 0;
    const float cx = outside ? uniform(-4.0f * W, 5.0f * W) : uniform(0, W);
    const float cy = outside ? uniform(-4.0f * H, 5.0f * H) : uniform(0, H);
    const bool singleProducts = pick(0, 1) == 1;
    const bool rowGuard = pick(0, 1) == 1;

    RefImage expected = target;
    ReferenceBlendZoomed(expected, accumulator, W, H, w, z, cx, cy, singleProducts, rowGuard);

    TIppiImage engineTarget = ToEngineImage(target);
    const TIppiImage engineAccumulator = ToEngineImage(accumulator);
    BlendZoomed(engineTarget, engineAccumulator, W, H, BlendValues{w, z, cx, cy},
                BlendOptions{singleProducts ? BlendPrecision::SingleProducts : BlendPrecision::Double,
                             rowGuard});
    ASSERT_EQ(FromEngineImage(engineTarget).pixels, expected.pixels)
        << "trial " << trial << " W " << W << " H " << H << " Wg " << Wg << " Hg " << Hg
        << " w " << w << " z " << z << " cx " << cx << " cy " << cy;
  }
}

TEST(BlendKernel, MatchesTheLiteralBlendOnRandomInputs) { ExpectLiteralBlendOnRandomInputs(20261214, 400); }

// The cap on the vector level reaches the engine: under each level the blend
// takes that level's kernels, and they give the literal blend's bytes.
class BlendKernelUnderCap : public ::testing::Test {
 protected:
  void SetUp() override { widest_ = imagingkit::MaximumSimdLevel(); }
  void TearDown() override { imagingkit::SetMaximumSimdLevel(widest_); }
  imagingkit::SimdLevel widest_ = imagingkit::SimdLevel::Plain;
};

TEST_F(BlendKernelUnderCap, EachLevelTakesItsKernelsAndMatchesTheLiteralBlend) {
  for (const BlendKernelVariant& variant : kBlendKernelVariants) {
    if (!imagingkit::SimdLevelAtMost(variant.level, widest_)) continue;
    imagingkit::SetMaximumSimdLevel(variant.level);
    EXPECT_EQ(&SelectedBlendKernels(), variant.kernels) << variant.name;
    SCOPED_TRACE(variant.name);
    ExpectLiteralBlendOnRandomInputs(77, 150);
  }
}

TEST(BlendKernel, BoundsTestAndReadTruncateRowsDifferently) {
  // With u + oy = 5.3 the bounds test sees row 5 from the bottom while the
  // read takes memory row trunc(10 - u - oy - 1) = 3, not 4.
  const int W = 1, H = 10;
  RefImage target = RefImage::Black(W, H);
  RefImage accumulator = RefImage::Black(W, H);
  for (int r = 0; r < H; ++r) accumulator.At(0, r)[0] = static_cast<std::uint8_t>(10 * r);
  // z = 0.1, cy chosen so that for u = 5: oy = -(u - (H - cy - 1)) z = 0.3.
  const float z = 0.1f;
  const float cy = 1.0f;  // centre row from the bottom: 10 - 1 - 1 = 8, oy(5) = 0.3
  TIppiImage engineTarget = ToEngineImage(target);
  BlendZoomed(engineTarget, ToEngineImage(accumulator), W, H, BlendValues{0.0f, z, 0.0f, cy},
              BlendOptions{BlendPrecision::Double, false});
  // Target memory row H - 1 - 5 = 4 takes accumulator memory row 3.
  EXPECT_EQ(engineTarget.Row(4)[0], 30);
}

TEST(BlendKernel, RowGuardLeavesTargetWhenCompositeHasFewerRows) {
  std::mt19937 random(7);
  const RefImage target = RandomImage(random, 8, 6);
  const RefImage accumulator = RandomImage(random, 8, 5);
  TIppiImage engineTarget = ToEngineImage(target);
  BlendZoomed(engineTarget, ToEngineImage(accumulator), 8, 6, BlendValues{0.5f, 0.0f, 4.0f, 3.0f},
              BlendOptions{BlendPrecision::Double, true});
  EXPECT_EQ(FromEngineImage(engineTarget).pixels, target.pixels);
}

}  // namespace
}  // namespace drelix::testing
