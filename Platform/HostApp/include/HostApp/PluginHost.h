#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostApp/EffectInstance.h"
#include "HostApp/EffectPlugin.h"
#include "HostApp/HostSuites.h"
#include "HostApp/PixelWorld.h"
#include "HostSdk/EffectRecords.h"

namespace drelix::host {

// Sends the host's commands to one effect applied to one layer, with the
// records, callbacks and suites the host supplies. Commands go out in the
// host's order: about, global setup, parameter setup, sequence setup, then
// renders, then sequence and global setdown. A command that fails, an
// exception that escapes the plug-in, a checked-out parameter left behind
// after a render, or a write outside the output's pixels is a HostError.
class PluginHost {
 public:
  PluginHost(const EffectPlugin& plugin, A_u_long applId, const Timeline& timeline,
             std::shared_ptr<const Layer> layer);

  std::string about();
  // Returns the message the plug-in asked the host to show, if any.
  std::string globalSetup();
  void paramsSetup();
  void sequenceSetup();
  void render(int frame, PixelWorld& output);
  void setdown();

  EffectInstance& effect() { return effect_; }
  const HostSuites& suites() const { return suites_; }
  A_u_long pluginVersion() const { return pluginVersion_; }

 private:
  // `what` names the command in messages ("render of frame 12").
  PF_Err send(PF_Cmd cmd, const std::string& what, PF_ParamDef** params, PF_LayerDef* output);
  [[noreturn]] void failed(const std::string& what, PF_Err err) const;

  const EffectPlugin& plugin_;
  HostSuites suites_;
  EffectInstance effect_;
  PF_InData in_{};
  PF_OutData out_{};
  A_u_long pluginVersion_ = 0;
};

// "3.0.0 build 1" for a PF_VERSION value.
std::string versionText(A_u_long version);

}  // namespace drelix::host
