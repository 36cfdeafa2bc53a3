/*
 * Turns the program's arguments into RenderOptions, runs the render and maps the outcome to an
 * exit status. CLI11 first parses the options into local strings and numbers that start at their
 * defaults. A second stage converts the strings (sizes, keyframe tracks, application code) into
 * RenderOptions, and any HostError there counts as a bad command line, status 2. runRender then
 * does the work: its HostError, an out-of-memory error or any other std::exception gives status 1,
 * while success prints a one-line summary to `out`.
 */
#include "HostApp/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <iomanip>
#include <new>
#include <ostream>
#include <sstream>
#include <system_error>

#include "HostApp/HostError.h"
#include "HostApp/Keyframes.h"
#include "HostApp/RenderSession.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

// Joined to the program's own folder by defaultPluginPath, or used bare when that folder cannot be
// found.
constexpr const char* kPluginFileName = "TamsorDrelixLite.aex";

// The plug-in is looked for beside this program, as the build and an install lay them out.
fs::path defaultPluginPath() {
  // On Linux /proc/self/exe is a link to the running executable; when it cannot be read, only the
  // bare file name is returned.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(kPluginFileName) : self.parent_path() / kPluginFileName;
}

// Parses WIDTHxHEIGHT, splitting at the first 'x' or 'X'. Both halves must be decimal numbers that
// use every character, so "320x180" gives {320, 180}, while "320x", "x180" and "320x180x2" are
// refused (in the last, the second half stops at the second 'x').
std::pair<int, int> parseSize(const std::string& text, const std::string& option) {
  const std::size_t x = text.find_first_of("xX");
  int w = 0;
  int h = 0;
  bool ok = x != std::string::npos;
  if (ok) {
    const auto a = std::from_chars(text.data(), text.data() + x, w);
    const auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    // Each conversion must end exactly at its boundary, so trailing characters in either half fail
    // here rather than being ignored.
    ok = a.ec == std::errc() && a.ptr == text.data() + x && b.ec == std::errc() &&
         b.ptr == text.data() + text.size();
  }
  if (!ok) throw HostError(option + ": '" + text + "' is not a size such as 320x180");
  // from_chars accepts a leading minus for int, so "-5x10" parses and is refused only by this
  // range check.
  if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) {
    throw HostError(option + ": each side must be 1.." + std::to_string(kMaxImageSide));
  }
  return {w, h};
}

// Exactly four printable characters, packed by PF_FOURCC in the order given: "PPro" and "FXTC"
// pass, "FX" or a code holding a tab is refused. A space counts as printable.
A_u_long parseApplId(const std::string& text) {
  if (text.size() != 4 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isprint(c); })) {
    throw HostError("--app-id: '" + text + "' is not a four-character code such as FXTC or PPro");
  }
  return PF_FOURCC(text[0], text[1], text[2], text[3]);
}

// Printed after the option list by app.footer, for the rules that the one-line option descriptions
// leave out.
const char* const kFooter = R"(
Parameters:
  A value is either one number for the whole clip (--intensity 0.8) or
  keyframes frame:value, separated by commas, with linear steps between them
  and the nearest keyframe's value before the first and after the last
  (--intensity 0:0.2,50:0.9). The centre is x,y in pixels from the top left
  (--center 160,90) or keyframes frame:x,y separated by ';' or ','
  (--center "0:40,40;89:280,140"). Parameters not given keep the defaults
  the plug-in declares. Keyframes count frames of the input from 0.

Input:
  A PNG sequence is a printf-style pattern (frames/%04d.png: the matching
  files, numbers without gaps, the lowest one being frame 0) or a folder (its
  *.png files in name order). Any PNG colour type and bit depth is read; all
  frames of a layer must have one size, at most 16384 x 16384. Transparent
  areas reach the effect premultiplied, as black. Without --input a built-in
  demo clip of moving shapes is rendered.

Time:
  The host counts time in units of 1/(fps x time-step) s: frame i starts at
  i x time-step, the clip lasts frames x time-step. A parameter or layer asked
  for at another time takes the value at that time (layers: the frame then
  showing; none outside the clip).

Output:
  One PNG per rendered frame, named after its frame number (0000.png, ...),
  RGB when the result is opaque, RGBA otherwise. Frames are written into a
  hidden folder beside the output folder (.NAME.drelix-partial-XXXXXX) that
  takes the output folder's name only when every frame is done; on failure
  it is removed and the output folder stays as it was. An existing, non-empty
  output folder is refused unless --force, which replaces it only after a
  successful render. An output folder that holds an input, the plug-in or the
  current directory is always refused.

Exit status: 0 done, 1 the render was refused or failed, 2 bad command line.
)";

}  // namespace

// `out` gets the help text and the summary, `err` the errors and the progress; errIsTerminal turns
// on progress redrawn in place. The return value is the exit status described in kFooter.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  CLI::App app{
      "drelix-render: applies the Drelix trail effect plug-in to a PNG sequence (or a built-in "
      "demo "
      "clip) and writes the rendered frames as PNG files.",
      "drelix-render"};
  app.footer(kFooter);
  // Widens the option-name column so long type names such as X,Y|F:X,Y;... stay on one line with
  // their option.
  app.get_formatter()->column_width(34);

  // Each variable starts at its option's default. The empty strings mean the option was not given,
  // and then no entry is added below, so the plug-in's declared default stays in place.
  std::string input;
  std::string source;
  std::string intensity;
  std::string zoom;
  std::string center;
  std::string frames;
  std::string output = "drelix-output";
  bool force = false;
  std::string plugin = defaultPluginPath().string();
  int fps = 30;
  int timeStep = 1;
  std::string applId = "FXTC";
  std::string outputSize;
  // Kept as text so that it goes through parseSize exactly like --output-size.
  std::string demoSize = std::to_string(kDemoWidth) + "x" + std::to_string(kDemoHeight);
  int demoFrames = kDemoFrames;
  bool quiet = false;

  CLI::Option* inputOpt =
      app.add_option("-i,--input", input,
                     "Input layer: PNG pattern such as frames/%04d.png, or a folder of PNGs "
                     "(default: the built-in demo clip)")
          ->type_name("SEQ");
  app.add_option("-s,--source", source,
                 "Source layer of the trail, a PNG sequence like --input; its frames must have the "
                 "input's size "
                 "(default: the effect's own layer)")
      ->type_name("SEQ");
  app.add_option("--intensity", intensity,
                 "\"Drelix intensity\", 0..1: value or keyframes (default 0.8)")
      ->type_name("V|F:V,...");
  app.add_option("--zoom", zoom, "\"Zoom Intensity\", 0..1: value or keyframes (default 0)")
      ->type_name("V|F:V,...");
  app.add_option("--center", center,
                 "\"Zoom Center\" in pixels: x,y or keyframes F:x,y;... (default 0,0)")
      ->type_name("X,Y|F:X,Y;...");
  app.add_option(
         "--frames", frames,
         "Frames to render, in this order: numbers and ranges such as 10-20,5,3 (a range may run "
         "backwards); each frame once (default: all, in order)")
      ->type_name("LIST");
  app.add_option("-o,--output", output, "Folder to create for the rendered frames")
      ->capture_default_str()
      ->type_name("DIR");
  app.add_flag("-f,--force", force,
               "Replace an existing output folder (only after a successful render)");
  app.add_option("--plugin", plugin,
                 "Effect plug-in to load (default: " + std::string(kPluginFileName) +
                     " beside this program)")
      ->type_name("FILE");
  app.add_option("--fps", fps,
                 "Frame rate: the host's time scale is fps x time-step units a second")
      ->capture_default_str();
  app.add_option("--time-step", timeStep, "Time units per frame, as the host counts time")
      ->capture_default_str();
  app.add_option("--app-id", applId,
                 "Host application id told to the plug-in; PPro also offers the pixel "
                 "format suite")
      ->capture_default_str()
      ->type_name("CODE");
  app.add_option(
         "--output-size", outputSize,
         "Size of the output frames (default: the input's); another size makes the effect copy its "
         "input there, scaled to fit")
      ->type_name("WxH");
  CLI::Option* demoSizeOpt =
      app.add_option("--demo-size", demoSize, "Size of the built-in demo clip")
          ->capture_default_str()
          ->type_name("WxH");
  CLI::Option* demoFramesOpt =
      app.add_option("--demo-frames", demoFrames, "Frames of the built-in demo clip")
          ->capture_default_str();
  // The demo options only make sense without --input; CLI11 reports giving both together as a
  // parse error.
  demoSizeOpt->excludes(inputOpt);
  demoFramesOpt->excludes(inputOpt);
  app.add_flag("-q,--quiet", quiet, "Print only errors, warnings and the summary");

  try {
    // CLI11 signals --help with a ParseError as well. app.exit prints the help to `out` or the
    // error to `err` and returns 0 only for help, so every other code is mapped to status 2.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : 2;
  }

  RenderOptions options;
  try {
    options.plugin = plugin;
    options.input = input;
    // The demo size is converted whether or not --input is given.
    const auto demo = parseSize(demoSize, "--demo-size");
    options.demoWidth = demo.first;
    options.demoHeight = demo.second;
    options.demoFrames = demoFrames;
    // The map keys are the plug-in's parameter names, the same ones shown in the option help.
    if (!source.empty()) options.layers["Source layer"] = source;
    if (!intensity.empty())
      options.sliders["Drelix intensity"] = parseScalarTrack(intensity, "--intensity");
    if (!zoom.empty()) options.sliders["Zoom Intensity"] = parseScalarTrack(zoom, "--zoom");
    if (!center.empty()) options.points["Zoom Center"] = parsePointTrack(center, "--center");
    options.frames = frames;
    options.output = output;
    options.force = force;
    options.applId = parseApplId(applId);
    options.fps = fps;
    options.timeStep = timeStep;
    if (!outputSize.empty()) options.outputSize = parseSize(outputSize, "--output-size");
    options.quiet = quiet;
    options.progressInPlace = errIsTerminal;
  } catch (const HostError& e) {
    err << "drelix-render: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }

  try {
    // Progress and warnings go to `err` while the render runs; `out` receives only the summary
    // line below.
    const RenderReport report = runRender(options, err);
    std::ostringstream seconds;
    seconds << std::fixed << std::setprecision(2) << report.seconds;
    out << "Rendered " << report.framesRendered
        << (report.framesRendered == 1 ? " frame" : " frames") << " of " << report.width << " x "
        << report.height << " in " << seconds.str() << " s into " << report.output.string() << "\n";
    return 0;
  } catch (const HostError& e) {
    // When progress was being redrawn in place on the terminal, a newline first ends that
    // unfinished line, so the message starts on a line of its own.
    err << (options.progressInPlace ? "\n" : "") << "drelix-render: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    err << "drelix-render: out of memory\n";
  } catch (const std::exception& e) {
    err << "drelix-render: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace drelix::host
