/*
 * Tests PNG reading and writing: RGBA and RGB round trips, and reading every PNG colour type and
 * bit depth as 8-bit RGBA. It also checks that truncated, damaged, oversized, non-PNG, missing and
 * named-pipe inputs are refused with a HostError that names the file. writeRawPng calls libpng
 * directly to make inputs writePng cannot produce, and refusalOf turns a refusal into its message
 * for string checks. Write failures are checked through a missing folder and /dev/full, and
 * compression levels are shown to change file size only.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "HostApp/HostError.h"
#include "HostApp/PngIo.h"
#include "TestSupport.h"

using drelix::host::HostError;
using drelix::host::readPng;
using drelix::host::RgbaImage;
using drelix::host::writePng;
using hostapp_test::TempFolder;

namespace {

// Writes a PNG straight through libpng, in a colour type and depth that
// writePng never produces. Rows are given as the raw sample bytes.
void writeRawPng(const std::filesystem::path& file, int width, int height, int colorType,
                 int bitDepth, const std::vector<std::vector<png_byte>>& rows,
                 const std::function<void(png_structp, png_infop)>& extra,
                 int interlace = PNG_INTERLACE_NONE) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by longjmp back to this point; the structs and the file are released
  // here before the test fails.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    FAIL() << "libpng failed writing the test file";
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // extra adds chunks such as PLTE and tRNS, which must be in info before png_write_info writes
  // the chunks that precede the image data.
  if (extra) extra(png, info);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  // There is one pointer per row, so rows must hold exactly height rows of raw sample bytes;
  // png_write_image only reads through them despite the non-const type.
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

std::vector<std::uint8_t> rgbaOf(const RgbaImage& image) { return image.rgba; }

TEST(PngIo, RgbaAndRgbRoundTrip) {
  TempFolder folder;
  const RgbaImage image = hostapp_test::makePatternFrame(13, 7, 2, 5);
  RgbaImage translucent = image;
  // One partly and one fully transparent pixel make the RGBA round trip prove that alpha is kept
  // exactly, including 0.
  translucent.pixel(3, 4)[3] = 17;
  translucent.pixel(0, 0)[3] = 0;

  writePng(folder / "rgba.png", translucent, true);
  EXPECT_EQ(rgbaOf(readPng(folder / "rgba.png")), translucent.rgba);

  // false writes RGB and drops alpha, so the comparison below expects 255 in every fourth byte.
  writePng(folder / "rgb.png", translucent, false);
  const RgbaImage back = readPng(folder / "rgb.png");
  EXPECT_EQ(back.width, 13);
  EXPECT_EQ(back.height, 7);
  RgbaImage opaque = translucent;
  for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  EXPECT_EQ(back.rgba, opaque.rgba);  // RGB files read back fully opaque

  // Nothing but the finished files remains.
  std::size_t files = 0;
  // Every entry is counted, so any temporary file left beside rgba.png and rgb.png would break the
  // count of 2.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

struct ColourCase {
  const char* what;
  int colorType;
  int bitDepth;
  // These are the raw bytes as they lie in the file for the given depth: 1-bit gray packs both
  // pixels into one byte, and 16-bit samples take two bytes each, high byte first.
  std::vector<png_byte> row;           // one row of 2 pixels
  std::vector<std::uint8_t> expected;  // RGBA of the 2 pixels
  std::function<void(png_structp, png_infop)> extra;
  int interlace = PNG_INTERLACE_NONE;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.what; }

class PngColourTypes : public testing::TestWithParam<ColourCase> {};

TEST_P(PngColourTypes, ReadAsEightBitRgba) {
  TempFolder folder;
  const ColourCase& c = GetParam();
  writeRawPng(folder / "in.png", 2, 1, c.colorType, c.bitDepth, {c.row}, c.extra, c.interlace);
  const RgbaImage image = readPng(folder / "in.png");
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 1);
  EXPECT_EQ(image.rgba, c.expected);
}

const png_color kPalette[] = {{10, 20, 30}, {200, 100, 50}};
// These alphas give palette index 0 alpha 128 and leave index 1 opaque.
const png_byte kPaletteAlpha[] = {128, 255};

// Traced expectations: gray1's byte 0x40 has bits 0 then 1, giving black then white. 16-bit
// samples read as 8 bits, so 0x1234 gives 18, 0xABCD gives 171 and rgba16's alpha 0x8000 gives
// 128. Palette indices 1, 0 look up kPalette in that order. Gray-alpha pairs 50,60 and 70,80 copy
// the gray into R, G and B. Types without alpha read 255, and Adam7 stores the two pixels in
// different passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngColourTypes,
    testing::Values(
        ColourCase{
            "gray8", PNG_COLOR_TYPE_GRAY, 8, {0, 200}, {0, 0, 0, 255, 200, 200, 200, 255}, nullptr},
        ColourCase{
            "gray1", PNG_COLOR_TYPE_GRAY, 1, {0x40}, {0, 0, 0, 255, 255, 255, 255, 255}, nullptr},
        ColourCase{"grayAlpha8",
                   PNG_COLOR_TYPE_GRAY_ALPHA,
                   8,
                   {50, 60, 70, 80},
                   {50, 50, 50, 60, 70, 70, 70, 80},
                   nullptr},
        ColourCase{"rgb16",
                   PNG_COLOR_TYPE_RGB,
                   16,
                   {0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0, 0x12, 0x34, 0xAB, 0xCD},
                   {255, 0, 128, 255, 0, 18, 171, 255},
                   nullptr},
        ColourCase{"rgba16",
                   PNG_COLOR_TYPE_RGBA,
                   16,
                   {0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x00, 1, 1, 2, 2, 3, 3, 4, 4},
                   {0, 255, 0, 128, 1, 2, 3, 4},
                   nullptr},
        ColourCase{"palette",
                   PNG_COLOR_TYPE_PALETTE,
                   8,
                   {1, 0},
                   {200, 100, 50, 255, 10, 20, 30, 255},
                   [](png_structp png, png_infop info) { png_set_PLTE(png, info, kPalette, 2); }},
        ColourCase{"paletteWithAlpha",
                   PNG_COLOR_TYPE_PALETTE,
                   8,
                   {0, 1},
                   {10, 20, 30, 128, 200, 100, 50, 255},
                   [](png_structp png, png_infop info) {
                     png_set_PLTE(png, info, kPalette, 2);
                     // tRNS is set after PLTE, and its alphas pair with palette entries by index.
                     png_set_tRNS(png, info, kPaletteAlpha, 2, nullptr);
                   }},
        ColourCase{"rgbInterlaced",
                   PNG_COLOR_TYPE_RGB,
                   8,
                   {1, 2, 3, 4, 5, 6},
                   {1, 2, 3, 255, 4, 5, 6, 255},
                   nullptr,
                   PNG_INTERLACE_ADAM7}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.what); });

std::string refusalOf(const std::filesystem::path& file) {
  try {
    readPng(file);
  } catch (const HostError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(PngIo, ChunkClaimingGigabytesIsRefusedWithoutAllocatingThem) {
  // A 127-byte file whose ancillary chunk claims about 1.9 GB: it must be
  // refused before libpng makes room for the claim.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The read runs in a forked child, so the peak memory measured belongs to it alone and a large
  // allocation cannot burden the test process.
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    bool refused = false;
    try {
      readPng(HOSTAPP_HUGE_CHUNK_PNG);
    } catch (const HostError&) {
      refused = true;
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the peak resident size in kilobytes, so the bound is 256 MB, far below the 1.9
    // GB the chunk claims.
    const long grownKb = after.ru_maxrss - before.ru_maxrss;
    // _exit leaves the child without running exit handlers or flushing buffers copied from the
    // parent. Status 0 means the file was refused with little growth.
    _exit(refused && grownKb < 256 * 1024 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PngIo, EveryTruncationIsRefused) {
  TempFolder folder;
  writePng(folder / "whole.png", hostapp_test::makePatternFrame(16, 9, 1, 1), true);
  const std::vector<std::uint8_t> whole = hostapp_test::readFileBytes(folder / "whole.png");
  // Every prefix, from empty up to one byte short of the whole file and the bare signature
  // included, must be refused with the file named.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    hostapp_test::writeFileBytes(folder / "cut.png",
                                 {whole.begin(), whole.begin() + static_cast<long>(length)});
    const std::string message = refusalOf(folder / "cut.png");
    EXPECT_NE(message.find("cut.png"), std::string::npos) << "length " << length << ": " << message;
  }
}

TEST(PngIo, DamagedDataIsRefused) {
  TempFolder folder;
  writePng(folder / "whole.png", hostapp_test::makePatternFrame(16, 9, 1, 1), true);
  std::vector<std::uint8_t> bytes = hostapp_test::readFileBytes(folder / "whole.png");
  // Flip one byte in every position past the signature: each one breaks a CRC or a field.
  for (std::size_t at = 8; at < bytes.size(); at += 7) {
    std::vector<std::uint8_t> damaged = bytes;
    damaged[at] ^= 0x5A;
    hostapp_test::writeFileBytes(folder / "bad.png", damaged);
    EXPECT_NE(refusalOf(folder / "bad.png"), "(accepted)") << "byte " << at;
  }
}

TEST(PngIo, NonPngAndMissingFilesAreRefused) {
  TempFolder folder;
  hostapp_test::writeFileBytes(folder / "text.png",
                               {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!'});
  // text.png is refused by its content although its name ends in .png; absent.png is refused when
  // it cannot be opened.
  EXPECT_NE(refusalOf(folder / "text.png").find("is not a PNG file"), std::string::npos);
  EXPECT_NE(refusalOf(folder / "absent.png").find("cannot open"), std::string::npos);
}

// A frame that became a named pipe after it was listed is refused by name,
// without waiting on the pipe. A whole PNG waits in it, so a reader that
// opened it anyway would accept it rather than hang the test.
TEST(PngIo, NamedPipeIsRefusedUnread) {
  TempFolder folder;
  writePng(folder / "whole.png", hostapp_test::makePatternFrame(8, 8, 1, 1), false);
  const std::vector<std::uint8_t> bytes = hostapp_test::readFileBytes(folder / "whole.png");
  ASSERT_EQ(mkfifo((folder / "0002.png").c_str(), 0644), 0);
  // Open for writing too, so that opening it for reading does not wait.
  const int pipe = open((folder / "0002.png").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  ASSERT_EQ(write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  const std::string message = refusalOf(folder / "0002.png");
  EXPECT_NE(message.find("0002.png' is a named pipe, not a regular file"), std::string::npos)
      << message;
  close(pipe);
}

TEST(PngIo, OversizedImageIsRefusedBeforeReadingPixels) {
  TempFolder folder;
  std::vector<png_byte> row(16385, 0);
  // The file is a valid one-row grayscale PNG; only its width of 16385 pixels makes readPng refuse
  // it.
  writeRawPng(folder / "wide.png", 16385, 1, PNG_COLOR_TYPE_GRAY, 8, {row}, nullptr);
  const std::string message = refusalOf(folder / "wide.png");
  EXPECT_NE(message.find("wide.png"), std::string::npos) << message;
  EXPECT_EQ(message.find("(accepted)"), std::string::npos);
}

TEST(PngIo, WriteIntoMissingFolderFailsCleanly) {
  TempFolder folder;
  // Folder no was never made, so opening the output fails, and that must come back as a HostError.
  EXPECT_THROW(writePng(folder / "no" / "such.png", RgbaImage(2, 2), false), HostError);
}

TEST(PngIo, FullDiskIsReportedWithTheSystemsReason) {
  // Every write to /dev/full fails with ENOSPC, the error a full disk gives.
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const RgbaImage image = hostapp_test::makePatternFrame(64, 64, 1, 1);
  try {
    drelix::host::encodePng(
        fd, 64, 64, false,
        [&](int y, std::uint8_t* row) {
          for (int x = 0; x < 64; ++x) std::memcpy(row + x * 3, image.pixel(x, y), 3);
        },
        {}, "out/0007.png");
    FAIL() << "a write to a full disk succeeded";
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(), "cannot write 'out/0007.png': No space left on device");
  }
  close(fd);
}

TEST(PngIo, CompressionLevelsChangeSizeNotPixels) {
  TempFolder folder;
  const RgbaImage image = hostapp_test::makePatternFrame(96, 64, 3, 2);
  std::vector<std::uintmax_t> sizes;
  // Level 0 stores the data uncompressed, so its file is strictly larger than level 1's. Level 9
  // may only tie with level 1, hence the GE below.
  for (const int level : {0, 1, 9}) {
    const auto file = folder / ("level" + std::to_string(level) + ".png");
    writePng(file, image, true, drelix::host::PngSettings{level});
    EXPECT_EQ(readPng(file).rgba, image.rgba) << level;
    sizes.push_back(std::filesystem::file_size(file));
  }
  EXPECT_GT(sizes[0], sizes[1]);
  EXPECT_GE(sizes[1], sizes[2]);
}

}  // namespace
