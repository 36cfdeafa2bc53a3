// Every variant of the row conversions between host pixels and Rgb8 that
// this processor runs, against the plain loop, for every width up to a few
// vector steps and every output alignment, with guard bytes after the row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "HostRowConversions.h"
#include "ImagingKit/SimdVariants.h"

namespace drelix {
namespace {

// The variants this processor runs; streaming stores are made visible before
// the caller compares.
template <std::size_t N>
std::vector<RowConversionVariant> Runnable(const std::array<RowConversionVariant, N>& table) {
  std::vector<RowConversionVariant> runnable;
  for (const RowConversionVariant& variant : table) {
    if (imagingkit::SimdLevelAtMost(variant.level, imagingkit::MaximumSimdLevel())) runnable.push_back(variant);
  }
  return runnable;
}

// Where an output row starts misaligned by `misalign` from a 64-byte line.
std::size_t ShiftFor(const std::vector<std::uint8_t>& buffer, int misalign) {
  return (64 - reinterpret_cast<std::uintptr_t>(buffer.data()) % 64 + misalign) % 64;
}

TEST(HostConversion, HostToRgbVariantsMatchThePlainLoop) {
  std::vector<RowConversionVariant> variants = Runnable(kArgbRowToRgbVariants);
  for (const RowConversionVariant& variant : Runnable(kArgbRowToRgbStreamingVariants)) variants.push_back(variant);
  std::mt19937 random(11);
  for (int pixels = 0; pixels <= 70; ++pixels) {
    for (int misalign = 0; misalign < 16; ++misalign) {
      std::vector<std::uint8_t> argb(static_cast<std::size_t>(pixels) * 4 + 1);
      for (auto& b : argb) b = static_cast<std::uint8_t>(random());
      const std::size_t rgbBytes = static_cast<std::size_t>(pixels) * 3;
      std::vector<std::uint8_t> plain(rgbBytes + 32, 0xA5);
      ArgbRowToRgbPlain(argb.data(), plain.data(), pixels);
      for (const RowConversionVariant& variant : variants) {
        // 64-byte aligned storage, then shifted so the row starts misaligned.
        std::vector<std::uint8_t> fast(rgbBytes + 96, 0xA5);
        const std::size_t shift = ShiftFor(fast, misalign);
        variant.function(argb.data(), fast.data() + shift, pixels);
        FinishHostWrites();
        for (std::size_t i = 0; i < rgbBytes; ++i) {
          ASSERT_EQ(fast[shift + i], plain[i]) << variant.name << ", " << pixels << " pixels, byte " << i;
        }
        for (std::size_t i = rgbBytes; i < rgbBytes + 32; ++i) {
          ASSERT_EQ(fast[shift + i], 0xA5) << variant.name << " writes past the row, " << pixels << " pixels";
        }
      }
    }
  }
}

TEST(HostConversion, RgbToHostVariantsMatchThePlainLoop) {
  std::mt19937 random(12);
  for (int pixels = 0; pixels <= 70; ++pixels) {
    for (int misalign = 0; misalign < 16; ++misalign) {
      const std::size_t rgbBytes = static_cast<std::size_t>(pixels) * 3;
      std::vector<std::uint8_t> rgb(rgbBytes + 4);
      for (auto& b : rgb) b = static_cast<std::uint8_t>(random());
      const std::size_t argbBytes = static_cast<std::size_t>(pixels) * 4;
      std::vector<std::uint8_t> plainOut(argbBytes + 16, 0xA5);
      RgbRowToArgbPlain(rgb.data(), plainOut.data(), pixels);
      for (const RowConversionVariant& variant : Runnable(kRgbRowToArgbVariants)) {
        std::vector<std::uint8_t> fastOut(argbBytes + 96, 0xA5);
        const std::size_t shift = ShiftFor(fastOut, misalign);
        variant.function(rgb.data(), fastOut.data() + shift, pixels);
        FinishHostWrites();
        // The guard bytes after the row compare too.
        for (std::size_t i = 0; i < argbBytes + 16; ++i) {
          ASSERT_EQ(fastOut[shift + i], plainOut[i]) << variant.name << ", " << pixels << " pixels, byte " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace drelix
