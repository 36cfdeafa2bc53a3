/*
 * Runs one render job from start to finish. It validates the options, loads the effect plug-in,
 * lists and loads the input and any extra layer sequences, and drives PluginHost through about,
 * global setup, parameter setup, sequence setup, one render per selected frame, and setdown. Each
 * frame is written as a PNG into the OutputFolder's staging area, which is committed only after
 * setdown. The helpers format what the plug-in declared for the log, warn about version mismatches
 * and about suites or memory left unreleased, and print per-frame progress. A throw at any step
 * happens before the commit.
 */
#include "HostApp/RenderSession.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "HostApp/EffectPlugin.h"
#include "HostApp/FrameSelection.h"
#include "HostApp/HostError.h"
#include "HostApp/ImageSequence.h"
#include "HostApp/OutputFolder.h"
#include "HostApp/PiplReader.h"
#include "HostApp/PluginHost.h"
#include "HostApp/PngIo.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

struct LayerSource {
  std::string sequenceText;
  // sequenceText also names the layer in messages and in the log.
  std::vector<fs::path> files;  // empty for the demo clip
};

std::shared_ptr<const Layer> loadLayer(const std::string& name, const LayerSource& source,
                                       const RenderOptions& o, int padding) {
  // Only the input can come without files: other layers always come from listImageSequence, which
  // throws rather than return an empty list.
  if (source.files.empty()) {
    return std::make_shared<const Layer>(
        name, makeDemoClip(o.demoWidth, o.demoHeight, o.demoFrames), padding);
  }
  return std::make_shared<const Layer>(name, readImageSequence(source.files), padding);
}

std::string describeParam(const PF_ParamDef& def) {
  // The name array need not hold a terminator, so strnlen limits the copy to the array's size.
  const std::string label = "\"" + std::string(def.name, strnlen(def.name, sizeof def.name)) + "\"";
  char text[160];
  switch (def.param_type) {
    case PF_Param_LAYER:
      return label + " layer, default " +
             (def.u.ld.dephault == PF_LayerDefault_MYSELF ? "the effect's own layer" : "none");
    case PF_Param_FLOAT_SLIDER:
      std::snprintf(text, sizeof text, " slider %g..%g, default %.9g", def.u.fs_d.valid_min,
                    def.u.fs_d.valid_max, def.u.fs_d.value);
      return label + text;
    case PF_Param_POINT:
      // Point values are fixed point with 16 fraction bits: x_value 6553600 gives 100 px.
      std::snprintf(text, sizeof text, " point, default %.6g,%.6g px", def.u.td.x_value / 65536.0,
                    def.u.td.y_value / 65536.0);
      return label + text;
    default:
      return label + " of type " + std::to_string(def.param_type);
  }
}

// Pixel formats spell their characters from the lowest byte up.
std::string pixelFormatText(PF_PixelFormat format) {
  // Reverses the byte order: 0x44332211 becomes 0x11223344, so the lowest byte of the format
  // becomes the highest.
  const std::uint32_t swapped = (format & 0xFFu) << 24 | (format & 0xFF00u) << 8 |
                                (format >> 8 & 0xFF00u) | (format >> 24 & 0xFFu);
  return fourCharText(swapped);
}

int requireParam(const EffectInstance& effect, const std::string& label) {
  // A negative index means no declared parameter has that label, and it becomes a HostError naming
  // the label.
  const int index = effect.findParam(label);
  if (index < 0) throw HostError("the plug-in declares no parameter \"" + label + "\"");
  return index;
}

void checkSize(const Layer& layer, const Layer& input) {
  // Only width and height must match; frame counts are not compared here.
  if (layer.width() != input.width() || layer.height() != input.height()) {
    throw HostError("layer '" + layer.name() + "' is " + std::to_string(layer.width()) + " x " +
                    std::to_string(layer.height()) + " but the input is " +
                    std::to_string(input.width()) + " x " + std::to_string(input.height()) +
                    ": layers must have one size");
  }
}

// What the host learnt from the plug-in, as a person wants to see it.
void logSetup(std::ostream& log, const EffectPlugin& plugin, PluginHost& host,
              const std::string& aboutText, const Layer& input, int fps) {
  const PiplInfo& pipl = plugin.pipl();
  log << "Plug-in " << pipl.name << " (" << pipl.category << "), version "
      << versionText(host.pluginVersion()) << ", from " << plugin.file().string() << "\n";
  if (!aboutText.empty()) log << aboutText << "\n";
  const EffectInstance& effect = host.effect();
  // Index 0 is not listed, since in this plug-in API it is the effect's input layer; described
  // parameters start at 1.
  for (int i = 1; i < effect.paramCount(); ++i) {
    log << "  parameter " << i << ": " << describeParam(effect.declared(i)) << "\n";
  }
  for (const auto& [name, id] : host.suites().registrations()) {
    log << "  registered as \"" << name << "\", id " << id << "\n";
  }
  const std::vector<PF_PixelFormat> formats = host.suites().pixelFormats(host.effect().effectRef());
  if (!formats.empty()) {
    log << "  pixel formats declared:";
    for (const PF_PixelFormat f : formats) log << " " << pixelFormatText(f);
    log << "\n";
  }
  log << "Input " << input.name() << ": " << input.frameCount() << " frames of " << input.width()
      << " x " << input.height() << " at " << fps << " fps\n";
}

void warnAboutSetup(std::ostream& log, const EffectPlugin& plugin, const PluginHost& host,
                    const std::string& setupMessage) {
  if (!setupMessage.empty()) log << "warning: the plug-in reports: " << setupMessage << "\n";
  // Compared only when the registration resource states a version at all.
  if (plugin.pipl().version && *plugin.pipl().version != host.pluginVersion()) {
    log << "warning: the plug-in reports version " << versionText(host.pluginVersion())
        << " but its registration resource says " << versionText(*plugin.pipl().version) << "\n";
  }
}

// Suites and memory the plug-in kept after its last command.
void warnAboutLeftovers(std::ostream& log, const PluginHost& host) {
  for (const auto& [suite, count] : host.suites().unreleasedSuites()) {
    log << "warning: the plug-in did not release \"" << suite << "\" (" << count << " times)\n";
  }
  // liveBlocks counts memory the plug-in allocated through the host and never freed.
  if (host.suites().memory().liveBlocks() != 0) {
    log << "warning: the plug-in did not free " << host.suites().memory().liveBlocks()
        << " memory blocks\n";
  }
}

class Progress {
 public:
  Progress(std::ostream& log, bool quiet, bool inPlace, std::size_t total)
      : log_(log), quiet_(quiet), inPlace_(inPlace), total_(total) {}
  void frameDone(std::size_t done, int frame) {
    if (quiet_) return;
    // In place, "\r" returns to the start of the line, and the three trailing spaces cover
    // leftovers when a shorter line follows a longer one, such as frame 5 after frame 1000.
    log_ << (inPlace_ ? "\r" : "") << "rendered frame " << frame << " (" << done << "/" << total_
         << ")" << (inPlace_ ? "   " : "\n") << std::flush;
  }
  void finish() {
    // Ends the line that was being rewritten, so later output starts on a line of its own.
    if (!quiet_ && inPlace_) log_ << "\n";
  }

 private:
  std::ostream& log_;
  bool quiet_;
  bool inPlace_;
  std::size_t total_;
};

}  // namespace

RenderReport runRender(const RenderOptions& o, std::ostream& log) {
  const auto started = std::chrono::steady_clock::now();
  // These bounds keep fps * timeStep at most 1000 * 1000000 = 1e9, which fits the unsigned time
  // scale computed below.
  if (o.fps < 1 || o.fps > 1000) throw HostError("--fps must be 1..1000");
  if (o.timeStep < 1 || o.timeStep > 1000000) throw HostError("--time-step must be 1..1000000");

  // The plug-in first: a wrong plug-in is reported before any frame is read.
  const EffectPlugin plugin(o.plugin);

  LayerSource inputSource{o.input, {}};
  if (!o.input.empty()) inputSource.files = listImageSequence(o.input);
  std::map<std::string, LayerSource> otherSources;
  for (const auto& [label, sequenceText] : o.layers)
    otherSources[label] = LayerSource{sequenceText, listImageSequence(sequenceText)};

  // Every file the run reads, and the plug-in itself, is collected and handed to OutputFolder
  // before any frame is loaded.
  std::vector<fs::path> protectedPaths = inputSource.files;
  for (const auto& [label, source] : otherSources) {
    protectedPaths.insert(protectedPaths.end(), source.files.begin(), source.files.end());
  }
  protectedPaths.push_back(plugin.file());
  OutputFolder output(o.output, o.force, protectedPaths);

  const auto input =
      loadLayer(o.input.empty() ? "demo clip" : o.input, inputSource, o, kInputPaddingPixels);
  std::map<std::string, std::shared_ptr<const Layer>> otherLayers;
  for (const auto& [label, source] : otherSources) {
    otherLayers[label] = loadLayer(source.sequenceText, source, o, kSourcePaddingPixels);
    checkSize(*otherLayers[label], *input);
  }

  // Time scale is fps * timeStep with each frame timeStep long: fps 24 and timeStep 100 give a
  // scale of 2400 and frames 100 units apart.
  const Timeline timeline(input->frameCount(),
                          static_cast<A_u_long>(o.fps) * static_cast<A_u_long>(o.timeStep),
                          o.timeStep);
  const std::vector<int> frames = parseFrameSelection(o.frames, timeline.frameCount());
  const int outWidth = o.outputSize ? o.outputSize->first : input->width();
  const int outHeight = o.outputSize ? o.outputSize->second : input->height();
  // An impossible output size fails here, before the plug-in is started.
  checkedImageBytes(outWidth, outHeight, 4);

  PluginHost host(plugin, o.applId, timeline, input);
  // The host commands run in a fixed order. Their messages are kept and logged only once the
  // parameters are declared.
  const std::string aboutText = host.about();
  const std::string setupMessage = host.globalSetup();
  host.paramsSetup();
  EffectInstance& effect = host.effect();
  // Binding needs paramsSetup to have declared the parameters, because requireParam looks them up
  // by label.
  for (const auto& [label, track] : o.sliders)
    effect.bindSlider(requireParam(effect, label), track);
  for (const auto& [label, track] : o.points) effect.bindPoint(requireParam(effect, label), track);
  for (const auto& [label, layer] : otherLayers)
    effect.bindLayer(requireParam(effect, label), layer);

  if (!o.quiet) logSetup(log, plugin, host, aboutText, *input, o.fps);
  // Runs even when quiet, so warnings are always shown.
  warnAboutSetup(log, plugin, host, setupMessage);

  host.sequenceSetup();
  Progress progress(log, o.quiet, o.progressInPlace, frames.size());
  std::size_t done = 0;
  for (const int frame : frames) {
    // A new world for each frame, so no pixels carry over from the previous render.
    PixelWorld world(outWidth, outHeight, kOutputPaddingPixels);
    host.render(frame, world);
    // Fully opaque frames are written as RGB; the alpha channel is written only when some pixel is
    // not opaque.
    writePng(output.staging() / OutputFolder::frameFileName(frame), imageFromWorld(world),
             !worldIsOpaque(world));
    progress.frameDone(++done, frame);
  }
  progress.finish();
  host.setdown();
  warnAboutLeftovers(log, host);
  // Reached only when every frame was written and setdown returned; an exception earlier leaves
  // the frames in staging only.
  output.commit();

  RenderReport report;
  report.framesRendered = static_cast<int>(frames.size());
  report.width = outWidth;
  report.height = outHeight;
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  report.output = output.target();
  return report;
}

}  // namespace drelix::host
