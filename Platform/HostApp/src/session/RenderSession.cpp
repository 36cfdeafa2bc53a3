/*
 * Runs one render from parsed options. runRender loads the plug-in, lists the input and layer
 * sequences or uses a generated demo clip, and sizes frame caches with planMemory. It then selects
 * frames, checks the output target, sets the plug-in up and binds parameters. renderFrames renders
 * each selected frame through PluginHost and queues it on a FrameWriter that shares a WorkerPool
 * with layer read-ahead, declaring its objects so the pool's threads end before what they use is
 * destroyed. Errors leave as HostError with a count of frames written, and a signal stops the loop
 * between frames and is returned in the report.
 */
#include "HostApp/RenderSession.h"

#include <algorithm>
#include <chrono>
#include <ostream>

#include "HostApp/EffectPlugin.h"
#include "HostApp/FrameSelection.h"
#include "HostApp/FrameWriter.h"
#include "HostApp/HostError.h"
#include "HostApp/ImageSequence.h"
#include "HostApp/InterruptSignals.h"
#include "HostApp/Layer.h"
#include "HostApp/MemoryPlan.h"
#include "HostApp/OutputTarget.h"
#include "HostApp/PluginHost.h"
#include "HostApp/PluginReport.h"
#include "HostApp/Progress.h"
#include "HostApp/TextFormat.h"
#include "HostApp/WorkerPool.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

std::string sizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// findParam gives a negative index for a label the plug-in lacks.
int requireParam(const EffectInstance& effect, const std::string& label) {
  const int index = effect.findParam(label);
  if (index < 0) throw HostError("the plug-in declares no parameter \"" + label + "\"");
  return index;
}

void checkSize(const Layer& layer, const Layer& input) {
  if (layer.width() != input.width() || layer.height() != input.height()) {
    throw HostError("layer '" + layer.name() + "' is " + sizeText(layer.width(), layer.height()) +
                    " but the input is " + sizeText(input.width(), input.height()) +
                    ": layers must have one size");
  }
}

// Keyframes name frames by their numbers; the host counts from the first.
template <class Track>
Track atIndices(Track track, int firstNumber, const std::string& label) {
  // With first number 100, a key at frame 110 moves to index 10; when shift returns false, the
  // moved frame is out of reach.
  if (!track.shift(-static_cast<std::int64_t>(firstNumber)))
    throw HostError("\"" + label + "\": a keyframe lies too far from the clip's frames");
  return track;
}

std::string framesText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

struct Timing {
  A_u_long scale;
  A_long step;
};

Timing hostTiming(const RenderOptions& o) {
  if (o.timeStep < 1 || o.timeStep > 1000000) throw HostError("--time-step must be 1..1000000");
  // Scale and step are the rate times timeStep: 30000/1001 with step 2 gives 60000 and 2002, and
  // each must fit a signed 32-bit value.
  const long long scale = o.fps.numerator * o.timeStep;
  const long long step = o.fps.denominator * o.timeStep;
  if (scale > 0x7FFFFFFF || step > 0x7FFFFFFF) {
    throw HostError("--fps " + o.fps.text() + " with --time-step " + std::to_string(o.timeStep) +
                    " does not fit the host's 32-bit time");
  }
  return {static_cast<A_u_long>(scale), static_cast<A_long>(step)};
}

// Everything the output may never overwrite: the plug-in and every input
// file; and the folders read as inputs, which new .png files would join.
void checkOutput(const OutputTarget& output, const std::vector<long long>& numbers, bool force,
                 const EffectPlugin& plugin, const std::vector<const ImageSequence*>& inputs) {
  std::vector<fs::path> inputFiles{plugin.file()};
  std::vector<fs::path> inputFolders;
  for (const ImageSequence* sequence : inputs) {
    inputFiles.insert(inputFiles.end(), sequence->files.begin(), sequence->files.end());
    // A folder input adds the folder holding its first file.
    if (sequence->isFolder) inputFolders.push_back(sequence->files.front().parent_path());
  }
  output.check(numbers, force, inputFiles, inputFolders);
}

// Binds the values given on the command line; returns what the demo clip
// adds of its own, for the start line.
std::string bindParameters(EffectInstance& effect, const RenderOptions& o, int firstNumber,
                           const std::map<std::string, std::shared_ptr<const Layer>>& layers) {
  // These are copies, so demo defaults never alter the caller's options.
  std::map<std::string, ScalarTrack> sliders = o.sliders;
  std::map<std::string, PointTrack> points = o.points;
  std::string demoNote;
  // This applies only to the demo clip, when the user set neither parameter and findParam gives
  // both a positive index.
  if (o.input.empty() && !sliders.count("Zoom Intensity") && !points.count("Zoom Center") &&
      effect.findParam("Zoom Intensity") > 0 && effect.findParam("Zoom Center") > 0) {
    // The demo shows the whole effect: a trail that grows about the centre.
    sliders["Zoom Intensity"] = ScalarTrack(0.3);
    points["Zoom Center"] = PointTrack(PointValue{o.demoWidth / 2.0, o.demoHeight / 2.0});
    demoNote = ", with zoom 0.3 about its centre " + numberText(o.demoWidth / 2.0) + "," +
               numberText(o.demoHeight / 2.0);
  }
  // Each track is shifted from frame numbers to indices before binding, and an unknown label
  // throws.
  for (const auto& [label, track] : sliders)
    effect.bindSlider(requireParam(effect, label), atIndices(track, firstNumber, label));
  for (const auto& [label, track] : points)
    effect.bindPoint(requireParam(effect, label), atIndices(track, firstNumber, label));
  for (const auto& [label, layer] : layers) effect.bindLayer(requireParam(effect, label), layer);
  return demoNote;
}

// Holds references to runRender's timeline and frame list and raw pointers to layers runRender
// owns, so it must not outlive them.
struct Job {
  const Timeline& timeline;
  const std::vector<int>& frames;
  std::vector<const Layer*> layers;
  int width;
  int height;
  MemoryPlan plan;
  int threads;
};

// Renders the frames in order, reading ahead and writing behind on the
// pool, until done or a signal asks to stop; returns that signal, or 0.
int renderFrames(PluginHost& host, const Job& job, OutputTarget& output, const RenderOptions& o,
                 std::ostream& log, int* framesWritten) {
  Progress progress(log, o.quiet, o.progressInPlace, job.frames.size());
  // Declared after the layers: its threads end before anything they read from.
  WorkerPool pool(job.threads);
  FrameWriter writer(pool, job.plan.queuedWrites, o.force, o.png);
  // Made once the threads run: a render that cannot start leaves no folder.
  output.createFolder();
  // The pool ends before the effect: it must not read ahead through it after.
  struct ReadAheadScope {
    EffectInstance& effect;
    ~ReadAheadScope() { effect.setTrailReadAhead(nullptr, 0); }
  } readAheadScope{host.effect()};
  host.effect().setTrailReadAhead(&pool, job.plan.readAhead);
  int interruptedBy = 0;
  // Set before the loop so that an error thrown by sequenceSetup still names a frame.
  long long frameNumber = job.timeline.numberOf(job.frames.front());  // the one in progress
  try {
    host.sequenceSetup();
    const std::vector<int>& frames = job.frames;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      // Checked before each frame: a signal lets the frame in progress be written, and after the
      // break the normal finish and setdown calls still run.
      if ((interruptedBy = InterruptSignals::received()) != 0) break;
      frameNumber = job.timeline.numberOf(frames[k]);
      // Read-ahead follows the selection order, not frame numbers: with frames 9,3,7 selected,
      // rendering 9 asks for 3 and 7 when readAhead is at least 2.
      for (std::size_t j = 1; j <= job.plan.readAhead && k + j < frames.size(); ++j) {
        for (const Layer* layer : job.layers) layer->readAhead(frames[k + j], pool);
      }
      // Each frame gets a fresh world, which the writer owns once it is moved in.
      auto world = std::make_unique<PixelWorld>(job.width, job.height, kOutputPaddingPixels);
      host.render(frames[k], *world);
      const long long number = job.timeline.numberOf(frames[k]);
      // Files are named by frame number, not by index.
      writer.write(std::move(world), output.fileFor(number));
      progress.frameDone(number);
    }
    progress.finish();
    writer.finish();
    host.setdown();
  } catch (const std::exception& e) {
    progress.finish();
    // Queued writes are drained before the count is read.
    writer.drain();
    const int written = writer.framesWritten();
    // With nothing written, the folders this render created are removed if empty.
    if (written == 0) output.removeCreatedFoldersIfEmpty();
    // An allocation failure is reported with the number of the frame being rendered.
    const std::string what = dynamic_cast<const std::bad_alloc*>(&e) != nullptr
                                 ? "out of memory rendering frame " + std::to_string(frameNumber)
                                 : e.what();
    // Any failure, HostError included, is rethrown with how many frames were written and where.
    throw HostError(what + "\n" + framesText(static_cast<std::size_t>(written)) + " of " +
                    std::to_string(job.frames.size()) + " written, each whole, to " +
                    output.folder().string() + "/");
  }
  *framesWritten = writer.framesWritten();
  return interruptedBy;
}

}  // namespace

RenderReport runRender(const RenderOptions& o, std::ostream& log) {
  const auto started = std::chrono::steady_clock::now();
  const Timing timing = hostTiming(o);
  // --threads 0 picks defaultThreadCount().
  const int threads = o.threads == 0 ? defaultThreadCount() : o.threads;
  if (threads < 1 || threads > 256) throw HostError("--threads must be 1..256");

  // The plug-in first: a wrong plug-in is reported before any frame is read.
  const EffectPlugin plugin(o.plugin);

  std::optional<ImageSequence> inputSequence;
  if (!o.input.empty()) inputSequence = listImageSequence(o.input);
  std::map<std::string, ImageSequence> otherSequences;
  for (const auto& [label, sequenceText] : o.layers)
    otherSequences.emplace(label, listImageSequence(sequenceText));

  // Without --input the demo clip stands in, and it is numbered from 0.
  const auto inputSource = inputSequence ? pngFileSource(inputSequence->files)
                                         : demoClipSource(o.demoWidth, o.demoHeight, o.demoFrames);
  // Output size defaults to the input's size.
  const int outWidth = o.outputSize ? o.outputSize->first : inputSource->width();
  const int outHeight = o.outputSize ? o.outputSize->second : inputSource->height();
  const MemoryPlan plan =
      planMemory(inputSource->width(), inputSource->height(), outWidth, outHeight, threads);
  const std::string inputName = o.input.empty() ? "the demo clip" : o.input;
  const auto input =
      std::make_shared<const Layer>(inputName, inputSource, kInputPaddingPixels, plan.cachedFrames);
  std::map<std::string, std::shared_ptr<const Layer>> otherLayers;
  std::vector<const ImageSequence*> inputs;
  if (inputSequence) inputs.push_back(&*inputSequence);
  for (const auto& [label, sequence] : otherSequences) {
    // Each extra layer is named by its sequence text as given.
    otherLayers[label] = std::make_shared<const Layer>(
        o.layers.at(label), pngFileSource(sequence.files), kSourcePaddingPixels, plan.cachedFrames);
    checkSize(*otherLayers[label], *input);
    inputs.push_back(&sequence);
  }

  const int firstNumber = inputSequence ? inputSequence->firstNumber : 0;
  const Timeline timeline(input->frameCount(), timing.scale, timing.step, firstNumber);
  // Throws when the selection names frames outside the clip, before any output is checked.
  const std::vector<int> frames = parseFrameSelection(o.frames, firstNumber, timeline.frameCount());

  // OutputTarget is given the clip's last frame number, not the last selected one.
  OutputTarget output(o.output, timeline.numberOf(timeline.frameCount() - 1));
  std::vector<long long> numbers;
  for (const int f : frames) numbers.push_back(timeline.numberOf(f));
  // Runs before the plug-in is set up and before renderFrames creates the folder, so a clash is
  // reported before any rendering.
  checkOutput(output, numbers, o.force, plugin, inputs);

  PluginHost host(plugin, o.applId, timeline, input);
  // The plug-in is asked about itself, set up globally and then set up for parameters, and only
  // after that are parameters bound.
  const std::string aboutText = host.about();
  const std::string setupMessage = host.globalSetup();
  host.paramsSetup();
  const std::string demoNote = bindParameters(host.effect(), o, firstNumber, otherLayers);

  if (!o.quiet) {
    logSetup(log, plugin, host, aboutText);
    log << "Rendering " << framesText(frames.size()) << " of " << inputName << " (frames "
        << timeline.numberOf(0) << " to " << timeline.numberOf(timeline.frameCount() - 1) << ", "
        << sizeText(input->width(), input->height()) << ", " << o.fps.text() << " fps)" << demoNote;
    if (o.outputSize) log << ", output " << sizeText(outWidth, outHeight);
    for (const auto& [label, layer] : otherLayers)
      log << ", \"" << label << "\" from " << layer->name();
    // The folder shown is that of the first selected frame's file.
    log << ", into " << output.fileFor(numbers.front()).parent_path().string() << "/ with "
        << threads << (threads == 1 ? " thread" : " threads") << "\n";
  }
  // Called regardless of --quiet.
  warnAboutSetup(log, plugin, host, setupMessage);

  // The input is always first in job.layers, followed by the extra layers in label order.
  Job job{timeline, frames, {input.get()}, outWidth, outHeight, plan, threads};
  for (const auto& [label, layer] : otherLayers) job.layers.push_back(layer.get());

  RenderReport report;
  report.framesAsked = static_cast<int>(frames.size());
  report.width = outWidth;
  report.height = outHeight;
  report.folder = output.folder();
  // framesRendered is set only when renderFrames returns; when renderFrames throws, runRender
  // throws too.
  report.interruptedBy = renderFrames(host, job, output, o, log, &report.framesRendered);
  // This also covers a signal arriving before the first frame.
  if (report.framesRendered == 0) output.removeCreatedFoldersIfEmpty();
  warnAboutLeftovers(log, host);
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report;
}

}  // namespace drelix::host
