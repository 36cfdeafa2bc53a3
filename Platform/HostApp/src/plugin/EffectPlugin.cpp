#include "HostApp/EffectPlugin.h"

#include <system_error>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

// Checked before anything is loaded, so the resource is read from the very
// file that is then loaded and a missing file gets a plain message.
const std::filesystem::path& existingFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw HostError("plug-in '" + file.string() + "' does not exist or is not a file");
  }
  return file;
}

PiplInfo checkedPipl(const std::filesystem::path& file) {
  PiplInfo info = readPluginPipl(existingFile(file));
  requireEffect(info, file);
  return info;
}

}  // namespace

EffectPlugin::EffectPlugin(const std::filesystem::path& file)
    : pipl_(checkedPipl(file)),
      library_(file),
      entry_(reinterpret_cast<PF_EntryPointFunc>(library_.symbol(pipl_.entryPoint))) {}

}  // namespace drelix::host
