// drelix-render, run as a separate program, against the engine driven
// directly with the same frames and parameter values in a forked child.
// Each side starts from a freshly loaded engine, and the reference repeats
// the plug-in's calls: Filter_InitPlugin once, then Filter_SetParameters and
// Filter_ProcessFrame for every frame, in the order rendered.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "HostApp/EffectInstance.h"
#include "HostApp/Keyframes.h"
#include "HostApp/PngIo.h"
#include "TamsorDrelixLiteLib.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace drelix::host;
using hostapp_test::TempFolder;

namespace {

// Both the host and the reference render 48 x 32 frames, and the host's summary is checked for "48
// x 32".
constexpr int kWidth = 48;
constexpr int kHeight = 32;
constexpr int kFrames = 8;

// intensity, zoom and center are the values the reference hands the engine, indexed from 0; they
// must match what options make the host compute.
struct Scenario {
  const char* name;
  std::vector<std::string> options;  // besides input and output
  ScalarTrack intensity;
  ScalarTrack zoom;
  PointTrack center;
  std::vector<int> order;  // frame indices, 0 at the first file
  int sourceFrames;        // 0: the input layer is the source
  int firstNumber = 0;     // number of the first input file; options use numbers
};

void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

// Frames as the engine takes them: alpha, red, green, blue, rows packed.
std::vector<std::uint8_t> argbOf(const RgbaImage& image) {
  std::vector<std::uint8_t> out(image.rgba.size());
  for (std::size_t i = 0; i < out.size(); i += 4) {
    out[i] = image.rgba[i + 3];
    std::memcpy(&out[i + 1], &image.rgba[i], 3);
  }
  return out;
}

// Callback state passed to the engine as its user pointer; current is the frame being processed,
// and the engine asks for other frames by offset from it.
struct Reference {
  const Scenario* scenario;
  std::vector<std::vector<std::uint8_t>> source;
  int current = 0;

  // The offset is added in long, so current plus any int offset cannot overflow; a frame outside
  // the source, for example current 1 with offset -3, gets width and height 0 and null pixels, but
  // still a 0 return.
  static int getSourceFrame(void* user, int offset, int* width, int* height, int* rowBytes,
                            void** pixels, void** handle) {
    auto* self = static_cast<Reference*>(user);
    const long frame = static_cast<long>(self->current) + offset;
    *handle = self;
    if (frame < 0 || frame >= static_cast<long>(self->source.size())) {
      *width = 0;
      *height = 0;
      *pixels = nullptr;
      return 0;
    }
    *width = kWidth;
    *height = kHeight;
    *rowBytes = kWidth * 4;
    *pixels = self->source[static_cast<std::size_t>(frame)].data();
    return 0;
  }
  // Nothing to release: the pixels belong to the source vectors for as long as ref lives.
  static int releaseSourceFrame(void*, void*) { return 0; }
  // Frame parameters at current plus offset come from the same tracks as the values set before
  // processing, so neighbouring frames see what the host would give them.
  static int getFrameParameters(void* user, int offset, float* intensity, float* zoom, float* cx,
                                float* cy) {
    auto* self = static_cast<Reference*>(user);
    const double frame = static_cast<double>(self->current) + offset;
    self->values(frame, intensity, zoom, cx, cy);
    return 0;
  }
  // The tracks are evaluated at the frame; the centre goes through pixelsToFixed before the cast
  // to float, which is the form the engine's centre takes here.
  void values(double frame, float* intensity, float* zoom, float* cx, float* cy) const {
    *intensity = static_cast<float>(scenario->intensity.valueAt(frame));
    *zoom = static_cast<float>(scenario->zoom.valueAt(frame));
    const PointValue c = scenario->center.valueAt(frame);
    *cx = static_cast<float>(pixelsToFixed(c.x, "x"));
    *cy = static_cast<float>(pixelsToFixed(c.y, "y"));
  }
};

// Renders in a forked child so that the engine state of this process stays as loaded.
void renderReference(const Scenario& s, const std::vector<RgbaImage>& input,
                     const std::vector<RgbaImage>& source, const fs::path& folder) {
  // The assertions run only in the parent; the child reports success or failure through its exit
  // status alone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      // Any exception in the child becomes exit status 1, which the parent reports as a failed
      // reference render.
      Reference ref{&s, {}, 0};
      for (const RgbaImage& f : source) ref.source.push_back(argbOf(f));
      // Called once per child, before any frame, as the plug-in does.
      Filter_InitPlugin(0);
      for (const int frame : s.order) {
        ref.current = frame;
        std::vector<std::uint8_t> in = argbOf(input[static_cast<std::size_t>(frame)]);
        // A zeroed output buffer for each frame, so nothing from an earlier frame can carry over.
        std::vector<std::uint8_t> out(in.size(), 0);
        float intensity = 0, zoom = 0, cx = 0, cy = 0;
        ref.values(frame, &intensity, &zoom, &cx, &cy);
        // The parameters are set before every ProcessFrame call, in the order of s.order.
        Filter_SetParameters(kWidth, kHeight, kWidth * 4, intensity, zoom, cx, cy);
        Filter_ProcessFrame(in.data(), out.data(), kWidth * 4, kWidth * 4, kWidth, kHeight,
                            Reference::getSourceFrame, Reference::releaseSourceFrame,
                            Reference::getFrameParameters, &ref, frame, kFrames);
        // Converts back from ARGB to RGBA: alpha from byte 0 goes to byte 3, and bytes 1 to 3
        // become R,G,B.
        RgbaImage result(kWidth, kHeight);
        for (std::size_t i = 0; i < out.size(); i += 4) {
          std::memcpy(&result.rgba[i], &out[i + 1], 3);
          result.rgba[i + 3] = out[i];
        }
        // Files are named by the input numbering, firstNumber + frame, which is how the host names
        // its outputs.
        writePng(folder / hostapp_test::frameFileName(s.firstNumber + frame), result, true);
      }
    } catch (...) {
      status = 1;
    }
    // _exit ends the child without running exit handlers or flushing stdio buffers it shares with
    // the parent.
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A crash, a signal or an exception in the child all fail here.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reference render failed";
}

class EndToEnd : public testing::TestWithParam<Scenario> {};

TEST_P(EndToEnd, HostRendersWhatTheEngineGivesDirectly) {
  const Scenario& s = GetParam();
  TempFolder work;
  std::vector<RgbaImage> input;
  std::vector<RgbaImage> source;
  fs::create_directories(work / "in");
  for (int i = 0; i < kFrames; ++i) {
    input.push_back(hostapp_test::makePatternFrame(kWidth, kHeight, i, 1));
    // The input files are numbered from firstNumber, while the engine still counts frames from 0.
    writePng(work / "in" / hostapp_test::frameFileName(s.firstNumber + i), input.back(), false);
  }
  std::vector<std::string> args{"--input", "in/%04d.png", "--output", "out", "--quiet"};
  // A separate source layer uses its own pattern and may be shorter than the input; otherwise the
  // input itself serves as the source.
  if (s.sourceFrames > 0) {
    fs::create_directories(work / "src");
    for (int i = 0; i < s.sourceFrames; ++i) {
      source.push_back(hostapp_test::makePatternFrame(kWidth, kHeight, 2 * i + 1, 2));
      writePng(work / "src" / ("s" + std::to_string(i) + ".png"), source.back(), false);
    }
    args.insert(args.end(), {"--source", "src"});
  } else {
    source = input;
  }
  args.insert(args.end(), s.options.begin(), s.options.end());

  const hostapp_test::ProgramResult run =
      hostapp_test::runProgram(HOSTAPP_DRELIX_RENDER, args, work.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The summary must count exactly the frames in order.
  EXPECT_NE(run.out.find("Rendered " + std::to_string(s.order.size()) + " frames of 48 x 32"),
            std::string::npos)
      << run.out;

  fs::create_directories(work / "reference");
  renderReference(s, input, source, work / "reference");

  // Equal frames alone would also pass if both sides left the input untouched, so at least one
  // output must differ from its input.
  bool trailShows = false;
  for (const int frame : s.order) {
    const std::string name = hostapp_test::frameFileName(s.firstNumber + frame);
    const RgbaImage host = readPng(work / "out" / name);
    const RgbaImage reference = readPng(work / "reference" / name);
    ASSERT_TRUE(host.sameSize(reference)) << name;
    EXPECT_EQ(host.rgba, reference.rgba) << "frame " << frame << " differs";
    trailShows = trailShows || host.rgba != input[static_cast<std::size_t>(frame)].rgba;
  }
  EXPECT_TRUE(trailShows) << "every output equals its input: the effect did nothing";
  // The output folder must hold one regular file per rendered frame and nothing else.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(work / "out"))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, s.order.size());
}

// Matches the program's default intensity, since defaultsInOrder passes no --intensity option.
const float kDefaultIntensity = 0.8f;

// "7-5" expands to 7, 6, 5, backwards; in numberedFrom0101, file numbers 101 to 108 map to frames
// 0 to 7, so "105,102-104,101" is frames 4, 1, 2, 3, 0, and keyframe 102 becomes frame 1.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, EndToEnd,
    testing::Values(
        Scenario{"defaultsInOrder",
                 {},
                 ScalarTrack(kDefaultIntensity),
                 ScalarTrack(0.0),
                 PointTrack(PointValue{0, 0}),
                 {0, 1, 2, 3, 4, 5, 6, 7},
                 0},
        Scenario{"keyframedInOrder",
                 {"--intensity", "0:0.3,7:0.95", "--zoom", "0.4", "--center", "0:10,8;7:40.25,20"},
                 parseScalarTrack("0:0.3,7:0.95", "i"),
                 ScalarTrack(0.4),
                 parsePointTrack("0:10,8;7:40.25,20", "c"),
                 {0, 1, 2, 3, 4, 5, 6, 7},
                 0},
        Scenario{"keyframedOutOfOrderFineTime",
                 {"--intensity", "2:0.5,6:0.99", "--zoom", "0:0,7:1", "--center", "24,16",
                  "--frames", "5,2-3,7,0,1", "--time-step", "100", "--fps", "25"},
                 parseScalarTrack("2:0.5,6:0.99", "i"),
                 parseScalarTrack("0:0,7:1", "z"),
                 PointTrack(PointValue{24, 16}),
                 {5, 2, 3, 7, 0, 1},
                 0},
        Scenario{"shortSourceLayerBackwards",
                 {"--intensity", "0.9", "--zoom", "0.2", "--center", "30,5", "--frames", "7-5,1,2"},
                 ScalarTrack(0.9),
                 ScalarTrack(0.2),
                 PointTrack(PointValue{30, 5}),
                 {7, 6, 5, 1, 2},
                 5},
        // Keyframes and --frames name the files' numbers; the engine counts from the first.
        Scenario{"numberedFrom0101",
                 {"--intensity", "102:0.4,108:0.95", "--center", "101:4,4;108:40,28", "--zoom",
                  "0.5", "--frames", "105,102-104,101"},
                 parseScalarTrack("1:0.4,7:0.95", "i"),
                 ScalarTrack(0.5),
                 parsePointTrack("0:4,4;7:40,28", "c"),
                 {4, 1, 2, 3, 0},
                 0,
                 101}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
