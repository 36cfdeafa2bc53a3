// Every blend kernel this machine can run, of every variant and every form
// the weight allows, against the plain formula, on random bytes, awkward
// lengths, and weights that send sums out of 0..255, to infinities and to NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "BlendKernels.h"
#include "NumericConversions.h"
#include "ImagingKit/SimdVariants.h"

namespace drelix {
namespace {

// The label joins the variant name and the form, and is printed when an assertion fails.
struct NamedKernel {
  std::string name;
  BlendChannelsFn function;
};

// Each kernel of each variant this processor runs whose form the terms allow.
std::vector<NamedKernel> KernelsFor(const BlendTerms& terms) {
  const imagingkit::SimdLevel widest = imagingkit::MaximumSimdLevel();
  const bool single = terms.coefficients.singleProducts;
  std::vector<NamedKernel> kernels;
  for (const BlendKernelVariant& variant : kBlendKernelVariants) {
    // Variants above the processor's widest level are skipped, so the set of kernels tested
    // depends on the machine.
    if (!imagingkit::SimdLevelAtMost(variant.level, widest)) continue;
    const BlendKernelSet& set = *variant.kernels;
    // The double form applies only without single products and the single-products form only with
    // them, while each exact form applies only when the terms chose that form.
    const struct {
      const char* form;
      BlendChannelsFn function;
      bool applies;
    } forms[] = {
        {"double", set.doubleForm, !single},
        {"single products", set.singleProducts, single},
        {"exact integer", set.exactInteger, terms.form == BlendForm::ExactInteger},
        {"exact single products", set.exactSingleProducts, terms.form == BlendForm::ExactSingleProducts},
    };
    for (const auto& form : forms) {
      // A null entry means the variant has no kernel for that form, so it is not tested.
      if (form.applies && form.function != nullptr) {
        kernels.push_back({std::string(variant.name) + " " + form.form, form.function});
      }
    }
  }
  return kernels;
}

std::uint8_t PlainFormula(std::uint8_t g, std::uint8_t t, double w, bool singleProducts) {
  // With g 200, t 100 and w 0.5, a is 100 and b is 50, which gives 150. When singleProducts is
  // set, each product is rounded to float before the sum, matching the kernels that multiply in
  // single precision.
  const double a = (1.0 - w) * g;
  const double b = w * t;
  const double v = singleProducts ? static_cast<double>(RoundToFloat(a)) + RoundToFloat(b) : a + b;
  return LowByte(TruncToInt32(v));
}

TEST(BlendChannels, EveryVariantGivesThePlainFormulasBytes) {
  const float inf = std::numeric_limits<float>::infinity();
  // Covers slider values, weights below 0 and above 1 that push sums out of 0..255, magnitudes
  // large enough to overflow the products, both infinities, NaN and the smallest subnormal.
  const float weights[] = {0.05000000074505806f, 0.11151399f, 0.5f, 1.0f, 0.0f, -0.73f, 1.9f,
                           1e30f, -1e38f, 3.4e38f, inf, -inf, std::nanf(""), 1e-45f};
  std::mt19937 random(99);
  // Random float weights across the slider's range and a little beyond it.
  std::vector<float> allWeights(std::begin(weights), std::end(weights));
  for (int i = 0; i < 200; ++i) allWeights.push_back(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
  // 2^-5 and the float just below it sit on either side of the same boundary.
  allWeights.push_back(0x1p-5f);
  allWeights.push_back(0x1.fffffep-6f);
  for (const float weight : allWeights) {
    for (const bool singleProducts : {false, true}) {
      // The first coefficient is computed in double from the float weight, exactly as
      // PlainFormula's 1.0 - w, so the kernel and the reference start from the same terms.
      const BlendTerms terms(BlendCoefficients{1.0 - static_cast<double>(weight), weight, singleProducts});
      for (const NamedKernel& kernel : KernelsFor(terms)) {
        // Lengths of 0 and 1, either side of 16, and sizes that are not multiples of 16 exercise
        // the empty case and any tail after whole blocks.
        for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 47u, 300u}) {
          std::vector<std::uint8_t> g(count), t(count);
          for (auto& b : g) b = static_cast<std::uint8_t>(random());
          for (auto& b : t) b = static_cast<std::uint8_t>(random());
          // Guard bytes after the output catch writes past the count.
          std::vector<std::uint8_t> out(count + 32, 0xA5);
          kernel.function(g.data(), t.data(), out.data(), count, terms);
          for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], PlainFormula(g[i], t[i], weight, singleProducts))
                << kernel.name << " w " << weight << " single " << singleProducts << " at " << i;
          }
          // All 32 guard bytes must still read 0xA5, which shows that no kernel writes past count.
          for (std::size_t i = count; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << kernel.name;
        }
      }
    }
  }
}

TEST(BlendChannels, EveryBytePairForRandomSliderWeights) {
  // All 65536 (g, t) pairs, so no pair of bytes is left to chance.
  std::vector<std::uint8_t> g(65536), t(65536), out(65536);
  // The high byte of i becomes g and the low byte becomes t, so the 65536 entries hold every pair
  // exactly once.
  for (int i = 0; i < 65536; ++i) {
    g[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i >> 8);
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  }
  std::mt19937 random(2026);
  std::vector<float> weights = {0x1p-5f, 1.0f - 0x1p-5f, 0.05000000074505806f, 0.11151399f, 0.5f, 1.0f};
  // Random weights start at 0.03, next to the fixed ones, including 2^-5 and one minus it.
  for (int i = 0; i < 40; ++i) weights.push_back(std::uniform_real_distribution<float>(0.03f, 1.0f)(random));
  for (const float weight : weights) {
    for (const bool singleProducts : {false, true}) {
      const BlendTerms terms(BlendCoefficients{1.0 - static_cast<double>(weight), weight, singleProducts});
      for (const NamedKernel& kernel : KernelsFor(terms)) {
        // A single call of 65536 bytes also runs each kernel over a long input.
        kernel.function(g.data(), t.data(), out.data(), out.size(), terms);
        for (std::size_t i = 0; i < out.size(); ++i) {
          ASSERT_EQ(out[i], PlainFormula(g[i], t[i], weight, singleProducts))
              << kernel.name << " w " << weight << " single " << singleProducts << " g " << int(g[i])
              << " t " << int(t[i]);
        }
      }
    }
  }
}

// An output that aliases the t input must give the same bytes as a separate buffer, so a kernel
// must not overwrite t bytes that it has yet to read.
TEST(BlendChannels, InPlaceBlendEqualsSeparateOutput) {
  std::vector<std::uint8_t> g(257), t(257);
  std::mt19937 random(5);
  for (auto& b : g) b = static_cast<std::uint8_t>(random());
  for (auto& b : t) b = static_cast<std::uint8_t>(random());
  for (const bool singleProducts : {false, true}) {
    const BlendTerms terms(BlendCoefficients{1.0 - 0.3, 0.3, singleProducts});
    for (const NamedKernel& kernel : KernelsFor(terms)) {
      // inPlace starts as a copy of t and is then passed as both t and out.
      std::vector<std::uint8_t> separate(257), inPlace = t;
      kernel.function(g.data(), t.data(), separate.data(), 257, terms);
      kernel.function(g.data(), inPlace.data(), inPlace.data(), 257, terms);
      EXPECT_EQ(separate, inPlace) << kernel.name;
    }
  }
}

}  // namespace
}  // namespace drelix
