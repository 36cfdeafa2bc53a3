#pragma once

#include <iosfwd>
#include <string>

#include "HostApp/EffectPlugin.h"
#include "HostApp/PluginHost.h"

namespace drelix::host {

// What the host learnt from the plug-in, as a person wants to see it: its
// name, version, parameters, registrations and pixel formats.
void logSetup(std::ostream& log, const EffectPlugin& plugin, PluginHost& host,
              const std::string& aboutText);

// A message the plug-in asked the host to show, and a version that differs
// from its registration resource.
void warnAboutSetup(std::ostream& log, const EffectPlugin& plugin, const PluginHost& host,
                    const std::string& setupMessage);

// Suites and memory the plug-in kept after its last command.
void warnAboutLeftovers(std::ostream& log, const PluginHost& host);

}  // namespace drelix::host
