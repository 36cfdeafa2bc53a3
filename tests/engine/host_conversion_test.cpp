// The row conversions between host pixels and Rgb8 against the plain loops,
// for every width up to a few vector steps and every output alignment, with
// guard bytes after the row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "HostFrameConversion.h"

namespace drelix {
namespace {

TEST(HostConversion, FastRowConversionsMatchThePlainLoops) {
  std::mt19937 random(11);
  // Widths from 0 to 70 pixels take in the empty row and every partial vector step; each width is
  // tried at 16 offsets from a 64-byte boundary.
  for (int pixels = 0; pixels <= 70; ++pixels) {
    for (int misalign = 0; misalign < 16; ++misalign) {
      std::vector<std::uint8_t> argb(static_cast<std::size_t>(pixels) * 4 + 1);
      for (auto& b : argb) b = static_cast<std::uint8_t>(random());
      const std::size_t rgbBytes = static_cast<std::size_t>(pixels) * 3;
      // 64-byte aligned storage, then shifted so the row starts misaligned.
      std::vector<std::uint8_t> plain(rgbBytes + 32, 0xA5), fast(rgbBytes + 96, 0xA5),
          streamed(rgbBytes + 96, 0xA5);
      // Moves to the next 64-byte boundary and then misalign bytes on. For example, data at 48 mod
      // 64 with misalign 5 gives (64 - 48 + 5) % 64 = 21, so the row starts 5 bytes past a
      // boundary. The 96 spare bytes cover a shift of up to 63 plus the 32 guard bytes.
      const std::size_t shift = (64 - reinterpret_cast<std::uintptr_t>(streamed.data()) % 64 + misalign) % 64;
      const std::size_t fastShift = (64 - reinterpret_cast<std::uintptr_t>(fast.data()) % 64 + misalign) % 64;
      testing_hooks::ArgbRowToRgbVariants(argb.data(), plain.data(), fast.data() + fastShift, pixels);
      testing_hooks::ArgbRowToRgbStreamingVariant(argb.data(), streamed.data() + shift, pixels);
      for (std::size_t i = 0; i < rgbBytes; ++i) {
        ASSERT_EQ(fast[fastShift + i], plain[i]) << pixels << " pixels, byte " << i;
        ASSERT_EQ(streamed[shift + i], plain[i]) << pixels << " pixels, byte " << i;
      }
      // The 32 bytes after the row must still hold 0xA5, which catches wide stores that run past
      // the row's end.
      for (std::size_t i = rgbBytes; i < rgbBytes + 32; ++i) {
        ASSERT_EQ(fast[fastShift + i], 0xA5) << "write past the row, " << pixels << " pixels";
        ASSERT_EQ(streamed[shift + i], 0xA5) << "write past the row, " << pixels << " pixels";
      }

      std::vector<std::uint8_t> rgb(rgbBytes + 4);
      for (auto& b : rgb) b = static_cast<std::uint8_t>(random());
      const std::size_t argbBytes = static_cast<std::size_t>(pixels) * 4;
      std::vector<std::uint8_t> plainOut(argbBytes + 16, 0xA5), fastOut(argbBytes + 96, 0xA5);
      const std::size_t outShift = (64 - reinterpret_cast<std::uintptr_t>(fastOut.data()) % 64 + misalign) % 64;
      testing_hooks::RgbRowToArgbVariants(rgb.data(), plainOut.data(), fastOut.data() + outShift, pixels);
      // The comparison runs 16 bytes past the row, so the fast output's guard bytes must match the
      // plain output's.
      for (std::size_t i = 0; i < argbBytes + 16; ++i) {
        ASSERT_EQ(fastOut[outShift + i], plainOut[i]) << pixels << " pixels, byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace drelix
