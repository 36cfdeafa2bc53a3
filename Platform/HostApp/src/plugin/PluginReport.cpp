/*
 * Formats for the log what setup revealed about a plug-in. That is its registration name, category
 * and version, the about text, each declared parameter after the layer, the names it registered
 * and the pixel formats it declared. Warnings cover a setup message, a version that disagrees with
 * the registration resource, and suites or memory still held when it ended. Everything is read
 * from state the PluginHost and its suites collected while the commands ran.
 */
#include "HostApp/PluginReport.h"

#include <cstring>
#include <ostream>

#include "HostApp/PiplReader.h"
#include "HostApp/TextFormat.h"

namespace drelix::host {
namespace {

std::string describeParam(const PF_ParamDef& def) {
  // The name is bounded by its array, as the plug-in need not terminate it.
  const std::string label = "\"" + std::string(def.name, strnlen(def.name, sizeof def.name)) + "\"";
  switch (def.param_type) {
    case PF_Param_LAYER:
      return label + " layer, default " +
             (def.u.ld.dephault == PF_LayerDefault_MYSELF ? "the effect's own layer" : "none");
    case PF_Param_FLOAT_SLIDER:
      return label + " slider " + numberText(def.u.fs_d.valid_min) + ".." +
             numberText(def.u.fs_d.valid_max) + ", default " +
             numberText(static_cast<float>(def.u.fs_d.value));
    case PF_Param_POINT:
      // Point values carry 16 fraction bits, so dividing by 65536 gives pixels: 0x00A00000 is 160.
      return label + " point, default " + numberText(def.u.td.x_value / 65536.0) + "," +
             numberText(def.u.td.y_value / 65536.0) + " px";
    default:
      return label + " of type " + std::to_string(def.param_type);
  }
}

// Pixel formats spell their characters from the lowest byte up.
std::string pixelFormatText(PF_PixelFormat format) {
  // Reverses the byte order, so 0x11223344 becomes 0x44332211 and fourCharText reads the lowest
  // byte first.
  const std::uint32_t swapped = (format & 0xFFu) << 24 | (format & 0xFF00u) << 8 |
                                (format >> 8 & 0xFF00u) | (format >> 24 & 0xFFu);
  return fourCharText(swapped);
}

// What the host learnt from the plug-in, as a person wants to see it.
}  // namespace

void logSetup(std::ostream& log, const EffectPlugin& plugin, PluginHost& host,
              const std::string& aboutText) {
  const PiplInfo& pipl = plugin.pipl();
  log << "Plug-in " << pipl.name << " (" << pipl.category << "), version "
      << versionText(host.pluginVersion()) << ", from " << plugin.file().string() << "\n";
  if (!aboutText.empty()) log << aboutText << "\n";
  const EffectInstance& effect = host.effect();
  // Starts at 1 because parameter 0 is the effect's own layer, not a declared control.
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
}

void warnAboutSetup(std::ostream& log, const EffectPlugin& plugin, const PluginHost& host,
                    const std::string& setupMessage) {
  if (!setupMessage.empty()) log << "warning: the plug-in reports: " << setupMessage << "\n";
  // Compared only when the registration resource carries a version at all.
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
  if (host.suites().memory().liveBlocks() != 0) {
    log << "warning: the plug-in did not free " << host.suites().memory().liveBlocks()
        << " memory blocks\n";
  }
}

}  // namespace drelix::host
