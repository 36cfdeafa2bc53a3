// Scripts the engine's four exported calls in any order, with hostile sizes,
// strides, parameter values and frame numbers, against a host whose frame
// callbacks fail, return no pixels, smaller or larger frames or negative
// sizes (common/ScriptedFrameHost). Every host buffer is exactly as large as
// the host claims.
//
// Checked besides memory safety: every fetched frame is released exactly
// once and only while Filter_ProcessFrame runs; a refused frame leaves the
// output untouched; an accepted one writes alpha 255 into every pixel.
#include <cstdint>
#include <cstdlib>

#include "EngineState.h"
#include "ExactHostFrame.h"
#include "HostileValues.h"
#include "ScriptReader.h"
#include "ScriptedFrameHost.h"
#include "TamsorDrelixLiteLib.h"

namespace {

using drelix::fuzz::ExactHostFrame;
using drelix::fuzz::ScriptedFrameHost;
using drelix::fuzz::ScriptReader;

constexpr int kMaxSide = 64;
constexpr int kMaxCalls = 40;

// Frame sides: mostly small, sometimes sizes no frame store can hold, which
// must be refused before any buffer is made. Those that are accepted stay
// below about 20 MB per image.
std::int32_t ScriptedSide(ScriptReader& in) {
  static const std::int32_t kHostile[] = {-1, -64, INT32_MIN, INT32_MAX, 1 << 30, 46341, 65536};
  const std::uint8_t choice = in.Byte();
  if (choice < 240) return choice % (kMaxSide + 1);
  return kHostile[choice % (sizeof kHostile / sizeof kHostile[0])];
}

[[noreturn]] void Fail() { std::abort(); }

std::int32_t ScriptedFrameNumber(ScriptReader& in, std::int32_t previous) {
  switch (in.Pick(4)) {
    case 0:  // in order, wrapping past the top
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(previous) + 1u);
    case 1: return static_cast<std::int32_t>(in.Byte()) - 8;
    default: return drelix::fuzz::HostileInt(in);
  }
}

void ScriptedSetParameters(ScriptReader& in) {
  const std::int32_t width = ScriptedSide(in);
  const std::int32_t height = ScriptedSide(in);
  const std::int32_t rowBytes = drelix::fuzz::HostileInt(in);
  const float intensity = drelix::fuzz::HostileFloat(in);
  const float zoom = drelix::fuzz::HostileFloat(in);
  const float centerX = drelix::fuzz::HostileFloat(in);
  const float centerY = drelix::fuzz::HostileFloat(in);
  const int result =
      Filter_SetParameters(width, height, rowBytes, intensity, zoom, centerX, centerY);
  if (result != 0 && result != -1) Fail();
}

void ScriptedProcessFrame(ScriptReader& in, ScriptedFrameHost& host, std::int32_t& lastFrame) {
  const drelix::EngineState& engine = drelix::Engine();
  const bool storedSizeFits = engine.frameWidth >= 0 && engine.frameWidth <= kMaxSide &&
                              engine.frameHeight >= 0 && engine.frameHeight <= kMaxSide;
  // Mostly the stored size; otherwise some other small size, to be refused.
  std::int32_t width = engine.frameWidth;
  std::int32_t height = engine.frameHeight;
  if (!storedSizeFits || in.Pick(8) == 0) {
    width = static_cast<std::int32_t>(in.Byte() % (kMaxSide + 1));
    height = static_cast<std::int32_t>(in.Byte() % (kMaxSide + 1));
  }

  ExactHostFrame input(width, height, drelix::fuzz::ScriptedRowBytes(in, width));
  input.Fill(in.Byte());
  ExactHostFrame output(width, height, drelix::fuzz::ScriptedRowBytes(in, width));
  output.Fill(in.Byte());
  const auto outputBefore = output.Snapshot();

  const std::uint8_t missing = in.Byte();
  const void* inPixels = (missing & 1) ? nullptr : input.Pixels();
  void* outPixels = (missing & 2) ? nullptr : output.Pixels();
  const GetSourceFrameFunc getSource = (missing & 4) ? nullptr : ScriptedFrameHost::GetSourceFrame;
  const ReleaseSourceFrameFunc release =
      (missing & 8) ? nullptr : ScriptedFrameHost::ReleaseSourceFrame;
  const GetFrameParametersFunc getParams =
      (missing & 16) ? nullptr : ScriptedFrameHost::GetFrameParameters;
  // Most scripts pass everything.
  const bool passAll = (missing & 0xE0) != 0;

  const std::int32_t currentFrame = ScriptedFrameNumber(in, lastFrame);
  const std::int32_t frameCount = drelix::fuzz::HostileInt(in);
  const bool sizeMatches = width == engine.frameWidth && height == engine.frameHeight;

  host.EnterProcessFrame(engine.frameWidth, engine.frameHeight);
  const int result =
      passAll ? Filter_ProcessFrame(input.Pixels(), output.Pixels(), input.RowBytes(),
                                    output.RowBytes(), width, height,
                                    ScriptedFrameHost::GetSourceFrame,
                                    ScriptedFrameHost::ReleaseSourceFrame,
                                    ScriptedFrameHost::GetFrameParameters, &host, currentFrame,
                                    frameCount)
              : Filter_ProcessFrame(inPixels, outPixels, input.RowBytes(), output.RowBytes(),
                                    width, height, getSource, release, getParams, &host,
                                    currentFrame, frameCount);
  host.LeaveProcessFrame();

  if (!host.AllReleased()) Fail();  // a fetched frame was never released
  if (result == 0) {
    if (!sizeMatches) Fail();
    if (!output.AllOpaque()) Fail();
    lastFrame = currentFrame;
  } else if (result == -1) {
    if (!output.Equals(outputBefore.get())) Fail();
  } else {
    Fail();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  ScriptReader in(data, size);
  ScriptedFrameHost host(in);

  // The engine's state is process-wide: every input starts from a fresh load.
  drelix::Engine().ResetToLoaded();
  std::int32_t lastFrame = 0;
  for (int call = 0; call < kMaxCalls && !in.Empty(); ++call) {
    switch (in.Pick(8)) {
      case 0:
        if (Filter_InitPlugin(in.I32()) != 0) Fail();
        break;
      case 1:
      case 2:
        ScriptedSetParameters(in);
        break;
      case 7:
        if (Filter_FinalizePlugin() != 0) Fail();
        break;
      default:
        ScriptedProcessFrame(in, host, lastFrame);
        break;
    }
  }
  drelix::Engine().ResetToLoaded();
  return 0;
}
