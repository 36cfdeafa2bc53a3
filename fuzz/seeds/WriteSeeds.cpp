// Writes the seed corpora of the fuzz targets into <corpus folder>/<target>/:
// a few small, valid PNG and JPEG files (and damaged copies of them) made
// with libpng and libjpeg, and short scripts for the scripted targets.
//   fuzz_seed_writer fuzz/corpus
// The script bytes follow the readers in fuzz/common (ScriptReader and
// HostileValues); a seed need not play exactly as its name says, it only
// has to start the fuzzer somewhere useful.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    std::exit(1);
  }
}

Bytes Truncated(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2); }

// ---- PNG ------------------------------------------------------------------

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

struct PngShape {
  int width, height, bitDepth, colorType, interlace;
  bool transparency;
};

Bytes MakePng(const PngShape& shape) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, shape.width, shape.height, shape.bitDepth, shape.colorType, shape.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (shape.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, palette, 4);
  }
  if (shape.transparency) {
    png_byte alphas[2] = {0, 128};
    png_set_tRNS(png, info, alphas, 2, nullptr);
  }
  png_write_info(png, info);
  png_set_interlace_handling(png);
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<Bytes> rows(shape.height, Bytes(rowBytes));
  for (int y = 0; y < shape.height; ++y) {
    for (png_size_t i = 0; i < rowBytes; ++i) rows[y][i] = static_cast<std::uint8_t>(y * 37 + i * 11);
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void WritePngSeeds(const std::filesystem::path& folder) {
  const Bytes rgb = MakePng({3, 2, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, false});
  Write(folder, "gray_1x1.png", MakePng({1, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, false}));
  Write(folder, "rgb_3x2.png", rgb);
  Write(folder, "palette_4x4_transparent.png",
        MakePng({4, 4, 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, true}));
  Write(folder, "rgba16_2x2.png", MakePng({2, 2, 16, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, false}));
  Write(folder, "gray_alpha_5x5_interlaced.png",
        MakePng({5, 5, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_ADAM7, false}));
  Write(folder, "rgb_3x2_truncated.png", Truncated(rgb));
  Write(folder, "empty.png", Bytes{});
}

// ---- JPEG -----------------------------------------------------------------

struct JpegShape {
  int width, height, components;
  bool progressive;
  unsigned restartInterval;
};

Bytes MakeJpeg(const JpegShape& shape) {
  jpeg_compress_struct compressor;
  jpeg_error_mgr errors;
  compressor.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compressor);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compressor, &buffer, &size);
  compressor.image_width = shape.width;
  compressor.image_height = shape.height;
  compressor.input_components = shape.components;
  compressor.in_color_space = shape.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, 50, TRUE);
  if (shape.progressive) jpeg_simple_progression(&compressor);
  compressor.restart_interval = shape.restartInterval;
  jpeg_start_compress(&compressor, TRUE);
  Bytes row(static_cast<std::size_t>(shape.width) * shape.components);
  while (compressor.next_scanline < compressor.image_height) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      row[i] = static_cast<std::uint8_t>(compressor.next_scanline * 29 + i * 13);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&compressor, rows, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

void WriteJpegSeeds(const std::filesystem::path& folder) {
  const Bytes color = MakeJpeg({16, 8, 3, false, 0});
  Write(folder, "gray_8x8.jpg", MakeJpeg({8, 8, 1, false, 0}));
  Write(folder, "color_16x8.jpg", color);
  Write(folder, "progressive_9x9.jpg", MakeJpeg({9, 9, 3, true, 0}));
  Write(folder, "restarts_17x9.jpg", MakeJpeg({17, 9, 3, false, 1}));
  Write(folder, "color_16x8_truncated.jpg", Truncated(color));
  Write(folder, "empty.jpg", Bytes{});
}

// ---- scripts --------------------------------------------------------------

// Appends values the way ScriptReader and HostileValues read them.
struct Script {
  Bytes bytes;
  Script& Byte(int value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  Script& I32(std::int32_t value) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint32_t>(value) >> (8 * i));
    return *this;
  }
  // Entries of the hostile tables, by index.
  Script& Table(int index) { return Byte(index); }
};

// Indices into HostileFloat's table.
constexpr int kFloatZero = 0, kFloatOne = 2, kFloatHalf = 3, kFloatNaN = 12, kFloatInfinity = 14,
              kFloatHuge = 20, kFloatSubnormal = 18;
// Indices into HostileInt's table.
constexpr int kIntZero = 0, kIntOne = 1, kIntMin = 17, kIntMax = 19, kInt100 = 9;

Bytes RandomBytes(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Filter_ProcessFrame at the stored size, packed strides, all callbacks,
// frames in order; each fetch fails and each parameter read gives intensity.
void ProcessFrameInOrder(Script& s, int intensity, int fetchesAndReads) {
  s.Byte(3).Byte(1)          // process a frame at the stored size
      .Byte(0).Byte(0).Byte(7)  // input: packed
      .Byte(0).Byte(0).Byte(9)  // output: packed
      .Byte(0x20)               // every pointer passed
      .Byte(0)                  // the frame after the last
      .Table(kInt100);          // frame count
  for (int i = 0; i < fetchesAndReads; ++i) {
    s.Byte(0);  // fetch fails
    s.Table(intensity).Table(kFloatHalf).Table(kFloatZero).Table(kFloatZero).Byte(1);
  }
}

void WriteEngineSeeds(const std::filesystem::path& folder) {
  Script inOrder;
  inOrder.Byte(0).I32(0);                                           // Filter_InitPlugin
  inOrder.Byte(1).Byte(32).Byte(24).Table(kIntZero)                 // Filter_SetParameters
      .Table(kFloatZero).Table(kFloatHalf).Table(kFloatZero).Table(kFloatZero);
  for (int frame = 0; frame < 4; ++frame) {
    ProcessFrameInOrder(inOrder, kFloatZero, 2);
    inOrder.Byte(1).Byte(32).Byte(24).Table(kIntZero)
        .Table(kFloatZero).Table(kFloatHalf).Table(kFloatZero).Table(kFloatZero);
  }
  Write(folder, "in_order_frames.bin", inOrder.bytes);

  Script trail;
  trail.Byte(0).I32(0);
  trail.Byte(1).Byte(8).Byte(6).Table(kIntZero)
      .Table(kFloatOne).Table(kFloatOne).Table(kFloatHalf).Table(kFloatHalf);
  ProcessFrameInOrder(trail, kFloatOne, 12);
  trail.Byte(1).Byte(8).Byte(6).Table(kIntZero)
      .Table(kFloatHalf).Table(kFloatOne).Table(kFloatHuge).Table(kFloatNaN);
  ProcessFrameInOrder(trail, kFloatNaN, 12);
  Write(folder, "full_trail.bin", trail.bytes);

  Script hostile;
  hostile.Byte(1).Byte(4).Byte(4).Table(kIntZero)  // before Filter_InitPlugin
      .Table(kFloatOne).Table(kFloatZero).Table(kFloatZero).Table(kFloatZero);
  hostile.Byte(0).I32(-1);
  hostile.Byte(1).Byte(0xF3).Byte(3).Table(kIntMin)  // a width no store can hold
      .Table(kFloatInfinity).Table(kFloatNaN).Table(kFloatHuge).Table(kFloatSubnormal);
  hostile.Byte(1).Byte(0).Byte(5).Table(kIntMax)
      .Table(kFloatSubnormal).Table(kFloatInfinity).Table(kFloatNaN).Table(kFloatHuge);
  ProcessFrameInOrder(hostile, kFloatSubnormal, 1);
  hostile.Byte(7).Byte(3);  // finalized, then a frame
  Write(folder, "hostile_values.bin", hostile.bytes);

  Write(folder, "random_a.bin", RandomBytes(1, 600));
  Write(folder, "random_b.bin", RandomBytes(2, 1500));
}

void WriteImageOpsSeeds(const std::filesystem::path& folder) {
  Script s;
  s.Byte(1).Byte(2).Byte(0);                     // layouts Rgb8, Rgba8, Gray8
  s.Byte(0).Byte(0).Byte(7).Byte(5);             // image 0: 7 x 5
  s.Byte(2).Byte(0).Byte(9);                     // fill it
  s.Byte(3).Byte(0).Byte(1).Byte(59).Byte(59).Byte(64).Byte(63).Byte(0);  // region (-1,-1,4,3)
  s.Byte(4).Byte(0).Byte(2).Byte(58).Byte(60).Byte(65).Byte(62).Byte(0);
  s.Byte(5).Byte(1).Byte(0);                     // whole copy
  s.Byte(6).Byte(0).Byte(1).Byte(3).Byte(1).Byte(4).I32(0);  // resize by 0.5, cubic
  s.Byte(7).Byte(0).Byte(2).Byte(12);            // rotate 90
  s.Byte(8).Byte(0).Byte(1).Byte(17).Byte(3).Byte(3);  // rotate 30 about a point
  s.Byte(9).Byte(1).Byte(6).Byte(1).Byte(4).Byte(4).Byte(77);  // bitmap 6 x 4, depth 24
  s.Byte(10).Byte(2);
  s.Byte(11).Byte(0);
  Write(folder, "every_operation.bin", s.bytes);

  Script extremes;
  extremes.Byte(1).Byte(1).Byte(5);
  extremes.Byte(0).Byte(0).Byte(4).Byte(3);
  extremes.Byte(3).Byte(0).Byte(1).Byte(0xE0).Byte(60).Byte(0xE2).Byte(60).Byte(1);
  extremes.Byte(6).Byte(0).Byte(1).Byte(25).Byte(1).Byte(2).I32(0);  // NaN factor
  extremes.Byte(8).Byte(0).Byte(6).Byte(26).Byte(21).Byte(22);         // centre far out
  extremes.Byte(0).Byte(2).Byte(0xF2).Byte(1);                         // refused size
  Write(folder, "extreme_arguments.bin", extremes.bytes);

  Write(folder, "random_a.bin", RandomBytes(3, 300));
  Write(folder, "random_b.bin", RandomBytes(4, 900));
}

// One command with whole records: the selector, then NextCommand's choices.
void Command(Script& s, int selector, int width, int height) {
  s.Byte(1).Byte(selector);     // a listed selector
  s.Byte(0).Byte(0);            // nothing missing, every suite function there
  s.Byte(0);                    // After Effects
  s.Byte(1).Byte(5).Byte(2);    // ordinary times: frame 5, step 10
  s.I32(30);                    // time scale
  s.Byte(0);                    // every parameter passed
  s.Byte(width).Byte(height).Byte(0).Byte(0).Byte(3).Byte(1);  // input world
  s.Table(kFloatHalf).Table(kFloatZero).Table(kIntZero).Table(kIntOne);
  s.Byte(1).Byte(0).Byte(0).Byte(4).Byte(1);  // output of the same size
}

void WritePluginSeeds(const std::filesystem::path& folder) {
  Script s;
  s.Byte(1);
  Command(s, 1, 8, 6);  // global setup
  s.Byte(1);
  Command(s, 2, 8, 6);  // params setup
  for (int frame = 0; frame < 3; ++frame) {
    s.Byte(1);
    Command(s, 3, 8, 6);  // render
  }
  Write(folder, "setup_then_render.bin", s.bytes);
  Write(folder, "random_a.bin", RandomBytes(5, 400));
  Write(folder, "random_b.bin", RandomBytes(6, 1200));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path corpus(argv[1]);
  WritePngSeeds(corpus / "png_decode");
  WritePngSeeds(corpus / "hostapp_png");
  WriteJpegSeeds(corpus / "jpeg_decode");
  WriteEngineSeeds(corpus / "engine_calls");
  WriteImageOpsSeeds(corpus / "image_ops");
  WritePluginSeeds(corpus / "plugin_entry");
  return 0;
}
