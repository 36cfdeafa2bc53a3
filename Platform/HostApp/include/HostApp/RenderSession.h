#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "HostApp/DemoClip.h"
#include "HostApp/FrameRate.h"
#include "HostApp/Keyframes.h"
#include "HostApp/PngIo.h"
#include "HostSdk/EffectRecords.h"

namespace drelix::host {

// Rows of the worlds handed to the plug-in end in this many padding pixels;
// each kind differs, so a stride taken from the wrong world shows.
constexpr int kInputPaddingPixels = 3;
constexpr int kSourcePaddingPixels = 7;
constexpr int kOutputPaddingPixels = 5;

struct RenderOptions {
  std::filesystem::path plugin;
  std::string input;  // PNG sequence; empty: the demo clip
  int demoWidth = kDemoWidth;
  int demoHeight = kDemoHeight;
  int demoFrames = kDemoFrames;
  // Values of the effect's parameters, by the labels the plug-in declares;
  // keyframes at frame numbers of the input.
  std::map<std::string, ScalarTrack> sliders;
  std::map<std::string, PointTrack> points;
  std::map<std::string, std::string> layers;  // label -> PNG sequence
  std::string frames;                         // frame numbers; empty: all, in order
  std::string output = "drelix-output";       // a folder or a pattern such as trail/%04d.png
  bool force = false;                         // overwrite the frames this render writes
  A_u_long applId = PF_APPL_ID_AFTER_EFFECTS;
  FrameRate fps;
  int timeStep = 1;
  std::optional<std::pair<int, int>> outputSize;  // default: the input's size
  int threads = 0;                                // 0: one per hardware thread
  PngSettings png;
  bool quiet = false;
  bool progressInPlace = false;  // rewrite one progress line (a terminal)
};

struct RenderReport {
  int framesRendered = 0;  // written whole under their final names
  int framesAsked = 0;
  int width = 0;
  int height = 0;
  double seconds = 0;
  std::filesystem::path folder;
  int interruptedBy = 0;  // the signal that stopped the render early, or 0
};

// Loads the plug-in and the layers, applies the effect and renders the chosen
// frames in the chosen order, reading input frames as they are needed and
// writing each output frame whole on worker threads. SIGINT, SIGTERM and
// SIGHUP (while an InterruptSignals lives) stop it between two frames; the
// report then names the signal. Messages go to `log`; any refusal or failure
// is a HostError, whose message says how many frames were written.
RenderReport runRender(const RenderOptions& options, std::ostream& log);

}  // namespace drelix::host
