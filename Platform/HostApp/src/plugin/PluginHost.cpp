/*
 * Drives one effect plug-in through its commands for one layer on one timeline. The constructor
 * fills the in record once, and every command goes through send. send resets the out record, calls
 * the entry point, and turns escaped exceptions and failures recorded by the suites or the effect
 * into HostError. The calls run about or globalSetup, then paramsSetup, sequenceSetup, render once
 * per frame, and setdown. render rebuilds the parameter list at each frame's time, then checks
 * checkouts and the output's guard bytes.
 */
#include "HostApp/PluginHost.h"

#include <cstring>
#include <exception>

#include "HostApp/HostCallbacks.h"
#include "HostApp/HostError.h"

namespace drelix::host {

PluginHost::PluginHost(const EffectPlugin& plugin, A_u_long applId, const Timeline& timeline,
                       std::shared_ptr<const Layer> layer)
    : plugin_(plugin), suites_(applId), effect_(timeline, std::move(layer)) {
  in_.inter = interactCallbacks();
  in_.utils = utilCallbacks();
  in_.effect_ref = effect_.effectRef();
  in_.appl_id = applId;
  in_.current_time = 0;
  in_.time_step = timeline.timeStep();
  in_.total_time = timeline.totalTime();
  in_.time_scale = timeline.timeScale();
  in_.pica_basicP = suites_.basicSuite();
}

PF_Err PluginHost::send(PF_Cmd cmd, const std::string& what, PF_ParamDef** params,
                        PF_LayerDef* output) {
  // Each command starts from a clean out record; what the plug-in reports
  // in it is taken over by the caller.
  const PF_OutData previous = out_;
  out_ = PF_OutData{};
  // my_version and num_params carry over from the previous command, so a plug-in that leaves them
  // unset keeps the values it reported before.
  out_.my_version = previous.my_version;
  out_.num_params = previous.num_params;
  PF_Err err = PF_Err_NONE;
  try {
    err = plugin_.entryPoint()(cmd, &in_, &out_, params, output);
  } catch (const std::exception& e) {
    // No exception may cross the entry point back into the host; any that escapes becomes a
    // HostError naming the command.
    throw HostError("the plug-in let an exception escape from " + what + ": " + e.what());
  } catch (...) {
    throw HostError("the plug-in let an exception escape from " + what);
  }
  // A suite that failed the plug-in for a reason of the host's stops the
  // render, whatever the plug-in made of the error.
  if (std::optional<std::string> failure = suites_.takeFailure())
    throw HostError(*failure + " during the plug-in's " + what);
  // Likewise a callback: a checkout, or a parameter the host could not add.
  if (std::optional<std::string> failure = effect_.takeFailure()) throw HostError(*failure);
  return err;
}

void PluginHost::failed(const std::string& what, PF_Err err) const {
  std::string message = "the plug-in failed " + what + " with error " + std::to_string(err);
  if (err == PF_Err_OUT_OF_MEMORY) message += " (out of memory)";
  // The plug-in's text is added only when it set the display flag and wrote something; strnlen
  // bounds the read to the array in case the text is not terminated.
  if ((out_.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0 && out_.return_msg[0] != '\0') {
    message +=
        ": " + std::string(out_.return_msg, strnlen(out_.return_msg, sizeof out_.return_msg));
  }
  throw HostError(message);
}

std::string PluginHost::about() {
  const PF_Err err = send(PF_Cmd_ABOUT, "about", nullptr, nullptr);
  if (err != PF_Err_NONE) failed("to show its about text", err);
  return std::string(out_.return_msg, strnlen(out_.return_msg, sizeof out_.return_msg));
}

std::string PluginHost::globalSetup() {
  const PF_Err err = send(PF_Cmd_GLOBAL_SETUP, "global setup", nullptr, nullptr);
  if (err != PF_Err_NONE) failed("global setup", err);
  // Kept after global setup so the later report and warnAboutSetup can show and compare it.
  pluginVersion_ = out_.my_version;
  if ((out_.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) == 0) return {};
  return std::string(out_.return_msg, strnlen(out_.return_msg, sizeof out_.return_msg));
}

void PluginHost::paramsSetup() {
  // Parameters may be added only while parameter setup runs; the flag is cleared again before the
  // error code is looked at.
  effect_.setAcceptingParams(true);
  const PF_Err err = send(PF_Cmd_PARAMS_SETUP, "parameter setup", nullptr, nullptr);
  effect_.setAcceptingParams(false);
  if (err != PF_Err_NONE) failed("parameter setup", err);
  // paramCount includes parameter 0, the effect's own layer, so a plug-in that added 3 parameters
  // must report 4; the message subtracts that one.
  if (out_.num_params != effect_.paramCount()) {
    throw HostError("the plug-in reports " + std::to_string(out_.num_params) +
                    " parameters but declared " + std::to_string(effect_.paramCount() - 1) +
                    " besides its layer");
  }
}

void PluginHost::sequenceSetup() {
  const PF_Err err = send(PF_Cmd_SEQUENCE_SETUP, "sequence setup", nullptr, nullptr);
  if (err != PF_Err_NONE) failed("sequence setup", err);
}

void PluginHost::render(int frame, PixelWorld& output) {
  const Timeline& timeline = effect_.timeline();
  in_.current_time = timeline.timeOfFrame(frame);
  effect_.setRenderingFrame(frame);
  // Every stop from here on names the frame.
  const std::string frameName = "frame " + std::to_string(timeline.numberOf(frame));

  // The parameter list holds every value at the current time; layers other
  // than the effect's own carry no pixels here: the plug-in checks them out.
  // A frame that cannot be read stops the render here, naming its file.
  std::vector<PF_ParamDef> records(static_cast<std::size_t>(effect_.paramCount()));
  std::vector<PF_ParamDef*> params(records.size());
  Layer::Frame input;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Only parameter 0 is given input, a local that lives until render returns, beyond the send
    // below.
    const PF_Err err = effect_.valueAt(static_cast<PF_ParamIndex>(i), in_.current_time,
                                       in_.time_scale, &records[i], i == 0 ? &input : nullptr);
    if (err != PF_Err_NONE)
      throw HostError("cannot fill parameter " + std::to_string(i) + " for " + frameName);
    params[i] = &records[i];
  }
  PF_LayerDef outputDef{};
  setLayerRecord(outputDef, &output);

  const PF_Err err = send(PF_Cmd_RENDER, "render of " + frameName, params.data(), &outputDef);
  // Running out of memory gets its own message instead of the generic one from failed.
  if (err == PF_Err_OUT_OF_MEMORY) {
    throw HostError("the plug-in ran out of memory rendering " + frameName + " (error " +
                    std::to_string(err) +
                    "): the frame, or the trail it needs, "
                    "does not fit in the memory available");
  }
  if (err != PF_Err_NONE) failed("to render " + frameName, err);
  // Checked only after a render that succeeded: every checkout must be checked in again before the
  // frame counts.
  if (effect_.outstandingCheckouts() != 0) {
    throw HostError("the plug-in left " + std::to_string(effect_.outstandingCheckouts()) +
                    " parameters checked out after rendering " + frameName);
  }
  // The guard bytes around the output rows reveal writes outside its pixels, which the error code
  // would not report.
  if (!output.guardsIntact()) {
    throw HostError("the plug-in wrote outside the pixels of the output while rendering " +
                    frameName);
  }
}

void PluginHost::setdown() {
  const PF_Err sequenceErr = send(PF_Cmd_SEQUENCE_SETDOWN, "sequence setdown", nullptr, nullptr);
  // Sequence setdown comes first; if it fails, failed throws and global setdown is never sent.
  if (sequenceErr != PF_Err_NONE) failed("sequence setdown", sequenceErr);
  const PF_Err globalErr = send(PF_Cmd_GLOBAL_SETDOWN, "global setdown", nullptr, nullptr);
  if (globalErr != PF_Err_NONE) failed("global setdown", globalErr);
}

std::string versionText(A_u_long version) {
  // Fields come from fixed bit positions: major from bits 19 to 21, minor 15 to 18, fix 11 to 14
  // and build 0 to 8, while bits 9, 10 and 22 up are dropped. (1<<19)|(2<<15)|(3<<11)|5 reads as
  // 1.2.3 build 5.
  const unsigned major = (version >> 19) & 0x7u;
  const unsigned minor = (version >> 15) & 0xFu;
  const unsigned fix = (version >> 11) & 0xFu;
  const unsigned build = version & 0x1FFu;
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(fix) +
         " build " + std::to_string(build);
}

}  // namespace drelix::host
