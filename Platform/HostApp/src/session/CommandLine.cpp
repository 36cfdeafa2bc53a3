/*
 * Turns the drelix-render command line into RenderOptions and runs the render, mapping each
 * outcome to an exit status. parseAndRender declares the options with CLI11 and parses them. It
 * then converts the text values with the parsers here and the track and frame-rate parsers, and
 * calls runRender while an InterruptSignals object is alive. runCommandLine wraps it so that
 * anything escaping still ends in a message. A bad command line gives 2, a refused or failed
 * render 1, a signal 128 plus its number, and success 0 with a one-line summary.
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

#include "HostApp/FrameRate.h"
#include "HostApp/HelpText.h"
#include "HostApp/HostError.h"
#include "HostApp/InterruptSignals.h"
#include "HostApp/Keyframes.h"
#include "HostApp/RenderSession.h"
#include "HostApp/WorkerPool.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

// The file name looked for when --plugin is not given.
constexpr const char* kPluginFileName = "TamsorDrelixLite.aex";

// The plug-in is looked for beside this program, as the build and an install lay them out.
fs::path defaultPluginPath() {
  std::error_code ec;
  // Reading /proc/self/exe finds this program's own file on Linux; if that fails the bare file
  // name is used, which the loader then makes absolute against the working directory.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(kPluginFileName) : self.parent_path() / kPluginFileName;
}

std::pair<int, int> parseSize(const std::string& text, const std::string& option) {
  // The split is at the first x or X; both sides must be decimal numbers that use up their whole
  // part, so 320x180 passes while 320x and 320x180p fail.
  const std::size_t x = text.find_first_of("xX");
  int w = 0;
  int h = 0;
  bool ok = x != std::string::npos;
  if (ok) {
    const auto a = std::from_chars(text.data(), text.data() + x, w);
    const auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    ok = a.ec == std::errc() && a.ptr == text.data() + x && b.ec == std::errc() &&
         b.ptr == text.data() + text.size();
  }
  if (!ok) throw HostError(option + ": '" + text + "' is not a size such as 320x180");
  // from_chars accepts a leading minus, so -5x3 parses and is stopped here by the range check.
  if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) {
    throw HostError(option + ": each side must be 1.." + std::to_string(kMaxImageSide));
  }
  return {w, h};
}

A_u_long parseApplId(const std::string& text) {
  // Exactly four printable characters, packed by PF_FOURCC in order: FXTC and PPro pass, a
  // three-letter code fails.
  if (text.size() != 4 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isprint(c); })) {
    throw HostError("--app-id: '" + text + "' is not a four-character code such as FXTC or PPro");
  }
  return PF_FOURCC(text[0], text[1], text[2], text[3]);
}

// Appended below the option list by --help; it is plain text and changes nothing in how options
// are read.
const char* const kFooter = R"(
Frames and their numbers:

Frames keep the numbers of their files: from frames/0101.png to
frames/0220.png the first frame is 101, keyframes and --frames use 101 to
220, and frame 101 is written as 0101.png. Host time starts at 0 with the
first frame. A folder is read in natural order (9.png before 10.png); when
its file names end in numbers without gaps, those are the frame numbers,
otherwise frames are numbered from 0. The demo clip's frames are 0 up.

Parameters:

A value is either one number for the whole clip (--intensity 0.8) or
keyframes frame:value, separated by commas, with linear steps between them
and the nearest keyframe's value before the first and after the last
(--intensity 101:0.2,150:0.9). The centre is x,y in pixels from the top left
(--center 160,90) or keyframes frame:x,y separated by ';' or ','
(--center "0:40,40;89:280,140"). Parameters not given keep the defaults the
plug-in declares; the demo clip adds a zoom of 0.3 about its centre.

Input:

A PNG sequence is a printf-style pattern (frames/%04d.png: the matching
files, numbers without gaps) or a folder of *.png files. Any PNG colour type
and bit depth is read; all frames of a layer must have one size, at most
16384 x 16384. Transparent areas reach the effect premultiplied, as black.
Frames are read when the render needs them, the next few ahead on worker
threads, so memory does not grow with the clip. A frame that cannot be read
stops the render, naming its file. Without --input a built-in demo clip of
moving shapes is rendered.

Output:

-o names a folder, whose frames are named %04d.png (more digits when the
frame numbers need them), or a pattern such as trail/%04d.png. Missing
folders are created. Only the files of the rendered frames are written,
each under a temporary name beside it (NAME.drelix-partial-XXXXXX) and
renamed into place when whole, on worker threads (--threads). A render that
would overwrite an existing frame file is refused before anything is
written, unless --force, which overwrites exactly the files of the frames
rendered and touches nothing else. An output file may not be an input file
or the plug-in, and a folder read as input may not receive the output.
Frames are RGB PNGs when opaque, RGBA otherwise. --png-compression 1, the
default, is fast; 6 to 9 give files about 10 to 40% smaller in 4 to 40
times the time.

Stopping and failures:

SIGINT (Ctrl-C), SIGTERM and SIGHUP stop the render after the frame in
progress: the frames written stay whole, temporary files are removed, the
count is reported, and the exit status is 130, 143 or 129. A failure (a
frame that cannot be read, a full disk, an error of the plug-in, such as
running out of memory) also keeps the frames already written, names the
file and the system's reason, reports the count and exits with 1.

Time:

--fps takes 30, 29.97 (2997/100) or 30000/1001. The host counts time in
whole units: a rate of N/D frames a second with --time-step S gives N x S
units a second and D x S units a frame. A parameter or layer asked for at
another time takes the value at that time (layers: the frame then showing;
none outside the clip).

Exit status:

0 done, 1 the render was refused or failed, 2 bad command line, 129, 130 or
143 stopped by SIGHUP, SIGINT or SIGTERM.
)";

int parseLevel(const std::string& text) {
  int level = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
  // The whole text must be one number from 0 to 9, so 10, 1.5 and 1a are refused.
  if (ec != std::errc() || end != text.data() + text.size() || level < 0 || level > 9)
    throw HostError("--png-compression: '" + text + "' is not a level 0..9");
  return level;
}

}  // namespace

namespace {

int parseAndRender(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  // Help and usage text come from CLI11, wrapped by WrappingFormatter at helpWidth columns.
  CLI::App app{
      "drelix-render applies the Drelix trail effect plug-in to a PNG sequence (or a built-in "
      "demo clip) and writes the rendered frames as PNG files.",
      "drelix-render"};
  app.footer(kFooter);
  app.formatter(std::make_shared<WrappingFormatter>(helpWidth()));
  // The help flag is declared again only to place it in the General group with this wording.
  app.set_help_flag("-h,--help", "Print this help and exit")->group("General");

  std::string input;
  std::string source;
  std::string intensity;
  std::string zoom;
  std::string center;
  std::string frames;
  // These variables hold each option's default until parse overwrites them; values given as text
  // are checked only after the parse, in the block further down.
  std::string output = "drelix-output";
  bool force = false;
  // The default plug-in path is resolved before parsing, so it stands when --plugin is not given.
  std::string plugin = defaultPluginPath().string();
  std::string fps = "30";
  int timeStep = 1;
  std::string applId = "FXTC";
  std::string outputSize;
  // Built from the demo constants so that the default goes through parseSize just like a given
  // size.
  std::string demoSize = std::to_string(kDemoWidth) + "x" + std::to_string(kDemoHeight);
  int demoFrames = kDemoFrames;
  int threads = defaultThreadCount();
  std::string pngLevel = "1";
  bool quiet = false;

  app.add_flag("-q,--quiet", quiet, "Print only errors, warnings and the summary")
      ->group("General");

  const char* const files = "Input and output";
  app.add_option("-i,--input", input,
                 "Input layer: a PNG pattern such as frames/%04d.png, or a folder of PNGs "
                 "(default: the built-in demo clip)")
      ->type_name("SEQ")
      ->group(files);
  app.add_option("-s,--source", source,
                 "Source layer of the trail, a PNG sequence like --input, of the input's size "
                 "(default: the effect's own layer)")
      ->type_name("SEQ")
      ->group(files);
  // capture_default_str lets --help show the value this variable holds before parsing.
  app.add_option("-o,--output", output,
                 "Folder for the rendered frames, or a pattern such as trail/%04d.png")
      ->capture_default_str()
      ->type_name("DIR|PATTERN")
      ->group(files);
  app.add_flag("-f,--force", force,
               "Overwrite existing files of the frames this render writes (and no others)")
      ->group(files);
  // The list is kept as text in the options and parsed later by the render.
  app.add_option("--frames", frames,
                 "Frame numbers to render, in this order: numbers and ranges such as 110-120,105 "
                 "(a range may run backwards); each frame once (default: all, in order)")
      ->type_name("LIST")
      ->group(files);

  const char* const effect = "Effect";
  app.add_option("--intensity", intensity,
                 "\"Drelix intensity\", 0..1: a value or keyframes (default 0.8)")
      ->type_name("V|F:V,...")
      ->group(effect);
  app.add_option("--zoom", zoom, "\"Zoom Intensity\", 0..1: a value or keyframes (default 0)")
      ->type_name("V|F:V,...")
      ->group(effect);
  app.add_option("--center", center,
                 "\"Zoom Center\" in pixels: x,y or keyframes F:x,y;... (default 0,0)")
      ->type_name("X,Y|F:X,Y;...")
      ->group(effect);

  const char* const rendering = "Rendering";
  app.add_option("--fps", fps, "Frame rate, such as 25, 29.97 or 30000/1001")
      ->capture_default_str()
      ->type_name("RATE")
      ->group(rendering);
  // Read as an int by CLI11, so a non-number is a parse error and ends with 2; the range is
  // checked after parsing.
  app.add_option("--threads", threads,
                 "Threads reading and writing PNG files (default: one per hardware thread); the "
                 "effect itself runs on one")
      ->type_name("N")
      ->group(rendering);
  app.add_option("--png-compression", pngLevel,
                 "zlib level of the output PNGs, 0..9: 1 is fast, 9 smallest")
      ->capture_default_str()
      ->type_name("LEVEL")
      ->group(rendering);
  // Kept so that count can tell later whether the option was given, which its default value alone
  // cannot show.
  CLI::Option* demoSizeOpt =
      app.add_option("--demo-size", demoSize, "Size of the built-in demo clip")
          ->capture_default_str()
          ->type_name("WxH")
          ->group(rendering);
  CLI::Option* demoFramesOpt =
      app.add_option("--demo-frames", demoFrames, "Frames of the built-in demo clip")
          ->capture_default_str()
          ->type_name("N")
          ->group(rendering);

  const char* const hostGroup = "Host (to try the plug-in as different hosts drive it)";
  app.add_option("--plugin", plugin,
                 "Effect plug-in to load (default: " + std::string(kPluginFileName) +
                     " beside this program)")
      ->type_name("FILE")
      ->group(hostGroup);
  app.add_option("--app-id", applId,
                 "Host application id told to the plug-in; PPro also offers the pixel format "
                 "suite")
      ->capture_default_str()
      ->type_name("CODE")
      ->group(hostGroup);
  app.add_option("--time-step", timeStep, "Multiplies the host's time units (see Time below)")
      ->capture_default_str()
      ->type_name("S")
      ->group(hostGroup);
  app.add_option("--output-size", outputSize,
                 "Size of the output frames (default: the input's); another size makes the effect "
                 "copy its input there, scaled to fit")
      ->type_name("WxH")
      ->group(hostGroup);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help as a parse error whose exit code is 0; any other parse error ends with
    // 2 instead of CLI11's own code.
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : 2;
  }

  RenderOptions options;
  try {
    // The demo options conflict with --input only when given, never through their defaults.
    if (!input.empty() && (demoSizeOpt->count() > 0 || demoFramesOpt->count() > 0))
      throw HostError("--demo-size and --demo-frames are for the demo clip, not with --input");
    options.plugin = plugin;
    options.input = input;
    // The demo size is parsed in every run; with --input only its default can reach this point.
    const auto demo = parseSize(demoSize, "--demo-size");
    options.demoWidth = demo.first;
    options.demoHeight = demo.second;
    options.demoFrames = demoFrames;
    // Only options that were given enter the maps, so every other parameter keeps the default the
    // plug-in declares.
    if (!source.empty()) options.layers["Source layer"] = source;
    if (!intensity.empty())
      options.sliders["Drelix intensity"] = parseScalarTrack(intensity, "--intensity");
    if (!zoom.empty()) options.sliders["Zoom Intensity"] = parseScalarTrack(zoom, "--zoom");
    if (!center.empty()) options.points["Zoom Center"] = parsePointTrack(center, "--center");
    options.frames = frames;
    options.output = output;
    options.force = force;
    options.applId = parseApplId(applId);
    options.fps = parseFrameRate(fps);
    options.timeStep = timeStep;
    if (!outputSize.empty()) options.outputSize = parseSize(outputSize, "--output-size");
    // Values outside 1..256 end in exit 2 like every other error of this block.
    if (threads < 1 || threads > 256) throw HostError("--threads must be 1..256");
    options.threads = threads;
    options.png.level = parseLevel(pngLevel);
    options.quiet = quiet;
    // progressInPlace follows whether err is a terminal, as the caller reports it.
    options.progressInPlace = errIsTerminal;
  } catch (const HostError& e) {
    // Every HostError from reading the options counts as a command-line error: exit 2 with a hint
    // to --help.
    err << "drelix-render: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }

  // The InterruptSignals object stays alive across runRender and the report below.
  const InterruptSignals interrupts;
  try {
    const RenderReport report = runRender(options, err);
    // Only exactly one frame takes the singular.
    const std::string written =
        std::to_string(report.framesRendered) + (report.framesRendered == 1 ? " frame" : " frames");
    // A nonzero interruptedBy means a signal stopped the render; the frames written are set
    // against those asked for.
    if (report.interruptedBy != 0) {
      err << "drelix-render: stopped by " << signalName(report.interruptedBy) << ": " << written
          << " of " << report.framesAsked << " written, each whole, to " << report.folder.string()
          << "/\n";
      // The status is 128 plus the signal number, so SIGINT, number 2, gives 130.
      return 128 + report.interruptedBy;
    }
    std::ostringstream seconds;
    // Seconds are printed with two decimals, such as 1.50.
    seconds << std::fixed << std::setprecision(2) << report.seconds;
    out << "Rendered " << written << " of " << report.width << " x " << report.height << " in "
        << seconds.str() << " s into " << report.folder.string() << "/\n";
    return 0;
  } catch (const HostError& e) {
    // A render error is a failure; it and everything else caught here end with exit 1.
    err << "drelix-render: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    err << "drelix-render: out of memory\n";
  } catch (const std::exception& e) {
    err << "drelix-render: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  // What escapes the steps above (memory running out while the options are
  // read, or while the summary is made) still ends in a message and exit 1.
  try {
    return parseAndRender(argc, argv, out, err, errIsTerminal);
  } catch (const std::bad_alloc&) {
    err << "drelix-render: out of memory\n";
  } catch (const std::exception& e) {
    err << "drelix-render: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace drelix::host
