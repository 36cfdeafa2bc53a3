// Every blend kernel this machine can run against the plain formula, on
// random bytes, awkward lengths, and weights that send sums out of 0..255,
// to infinities and to NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "BlendKernels.h"
#include "NumericConversions.h"

namespace drelix {
namespace {

// Reference for one output byte: (1 - w)·g + w·t worked in double, then passed through
// TruncToInt32 and LowByte. Every kernel must give exactly these bytes, even for weights that push
// the sum outside 0..255, to an infinity or to NaN. Example with w = 0.5, g = 100, t = 200: a =
// 50, b = 100, v = 150, byte 150.
std::uint8_t PlainFormula(std::uint8_t g, std::uint8_t t, double w, bool singleProducts) {
  // The weight is widened to double before 1 - w is taken, as the tests do when they build
  // BlendCoefficients, so the reference and the kernels start from the same coefficient.
  const double a = (1.0 - w) * g;
  const double b = w * t;
  // With singleProducts set, each product is first rounded to float and only the two floats are
  // added in double. A product such as 3.4e38 × 255 then leaves float's range, so the two modes
  // can give different bytes.
  const double v = singleProducts ? static_cast<double>(RoundToFloat(a)) + RoundToFloat(b) : a + b;
  return LowByte(TruncToInt32(v));
}

TEST(BlendChannels, EveryVariantGivesThePlainFormulasBytes) {
  const float inf = std::numeric_limits<float>::infinity();
  // Beyond ordinary slider values, this list holds weights outside 0..1, magnitudes near float's
  // limit, both infinities, NaN and the smallest positive float.
  const float weights[] = {0.05000000074505806f, 0.11151399f, 0.5f, 1.0f, 0.0f, -0.73f, 1.9f,
                           1e30f, -1e38f, 3.4e38f, inf, -inf, std::nanf(""), 1e-45f};
  // A fixed seed makes a failing weight, length or byte come back the same on every run.
  std::mt19937 random(99);
  // Random float weights across the slider's range and a little beyond it.
  std::vector<float> allWeights(std::begin(weights), std::end(weights));
  for (int i = 0; i < 200; ++i) allWeights.push_back(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
  // 0x1p-5f is exactly 1/32 and the next weight is the largest float below it, so both sides of
  // that value are covered.
  allWeights.push_back(0x1p-5f);
  allWeights.push_back(0x1.fffffep-6f);
  for (const auto& variant : SupportedBlendKernels()) {
    for (const float weight : allWeights) {
      for (const bool singleProducts : {false, true}) {
        // Lengths 0, 1, and values just below, at and above multiples of 16 (15, 16, 17, 47), plus
        // 300, cover empty input and partial runs at the end of a buffer.
        for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 47u, 300u}) {
          std::vector<std::uint8_t> g(count), t(count);
          // Only the low 8 bits of each 32-bit draw are kept.
          for (auto& b : g) b = static_cast<std::uint8_t>(random());
          for (auto& b : t) b = static_cast<std::uint8_t>(random());
          // Guard bytes after the output catch writes past the count.
          std::vector<std::uint8_t> out(count + 32, 0xA5);
          const BlendCoefficients c{1.0 - static_cast<double>(weight), weight, singleProducts};
          variant.function(g.data(), t.data(), out.data(), count, c);
          for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], PlainFormula(g[i], t[i], weight, singleProducts))
                << variant.name << " w " << weight << " single " << singleProducts << " at " << i;
          }
          // Any guard byte that is no longer 0xA5 means the kernel wrote past the count it was
          // given.
          for (std::size_t i = count; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << variant.name;
        }
      }
    }
  }
}

TEST(BlendChannels, EveryBytePairForRandomSliderWeights) {
  // All 65536 (g, t) pairs, so no pair of bytes is left to chance.
  std::vector<std::uint8_t> g(65536), t(65536), out(65536);
  // g takes the high byte of i and t the low byte, so each of the 65536 (g, t) pairs appears
  // exactly once.
  for (int i = 0; i < 65536; ++i) {
    g[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i >> 8);
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  }
  std::mt19937 random(2026);
  // 1 - 1/32 mirrors 1/32 at the other end of the slider.
  std::vector<float> weights = {0x1p-5f, 1.0f - 0x1p-5f, 0.05000000074505806f, 0.11151399f, 0.5f, 1.0f};
  for (int i = 0; i < 40; ++i) weights.push_back(std::uniform_real_distribution<float>(0.03f, 1.0f)(random));
  for (const auto& variant : SupportedBlendKernels()) {
    for (const float weight : weights) {
      for (const bool singleProducts : {false, true}) {
        const BlendCoefficients c{1.0 - static_cast<double>(weight), weight, singleProducts};
        variant.function(g.data(), t.data(), out.data(), out.size(), c);
        for (std::size_t i = 0; i < out.size(); ++i) {
          ASSERT_EQ(out[i], PlainFormula(g[i], t[i], weight, singleProducts))
              << variant.name << " w " << weight << " single " << singleProducts << " g " << int(g[i])
              << " t " << int(t[i]);
        }
      }
    }
  }
}

// The output buffer is also the t input, so a kernel must never read a t byte after it has written
// over it.
TEST(BlendChannels, InPlaceBlendEqualsSeparateOutput) {
  std::vector<std::uint8_t> g(257), t(257);
  std::mt19937 random(5);
  for (auto& b : g) b = static_cast<std::uint8_t>(random());
  for (auto& b : t) b = static_cast<std::uint8_t>(random());
  const BlendCoefficients c{1.0 - 0.3, 0.3, false};
  for (const auto& variant : SupportedBlendKernels()) {
    // inPlace starts as a copy of t, so both calls see the same t bytes.
    std::vector<std::uint8_t> separate(257), inPlace = t;
    variant.function(g.data(), t.data(), separate.data(), 257, c);
    variant.function(g.data(), inPlace.data(), inPlace.data(), 257, c);
    EXPECT_EQ(separate, inPlace) << variant.name;
  }
}

}  // namespace
}  // namespace drelix
