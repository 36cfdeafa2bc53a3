#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "HostApp/DemoClip.h"
#include "HostApp/Keyframes.h"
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
  // Values of the effect's parameters, by the labels the plug-in declares.
  std::map<std::string, ScalarTrack> sliders;
  std::map<std::string, PointTrack> points;
  std::map<std::string, std::string> layers;  // label -> PNG sequence
  std::string frames;                         // empty: all, in order
  std::filesystem::path output = "drelix-output";
  bool force = false;
  A_u_long applId = PF_APPL_ID_AFTER_EFFECTS;
  int fps = 30;
  int timeStep = 1;
  std::optional<std::pair<int, int>> outputSize;  // default: the input's size
  bool quiet = false;
  bool progressInPlace = false;  // rewrite one progress line (a terminal)
};

struct RenderReport {
  int framesRendered = 0;
  int width = 0;
  int height = 0;
  double seconds = 0;
  std::filesystem::path output;
};

// Loads the plug-in and the layers, applies the effect, renders the chosen
// frames in the chosen order and leaves them in the output folder only when
// all of them are written. Messages go to `log`; any refusal is a HostError.
RenderReport runRender(const RenderOptions& options, std::ostream& log);

}  // namespace drelix::host
