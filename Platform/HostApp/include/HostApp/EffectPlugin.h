#pragma once

#include <filesystem>

#include "HostApp/PiplReader.h"
#include "HostApp/PluginLoader.h"
#include "HostSdk/EffectRecords.h"

namespace drelix::host {

// An effect plug-in made ready to call: its registration resource read and
// checked to be an effect's, the file loaded, and the entry point that the
// resource names looked up.
class EffectPlugin {
 public:
  explicit EffectPlugin(const std::filesystem::path& file);

  const PiplInfo& pipl() const { return pipl_; }
  PF_EntryPointFunc entryPoint() const { return entry_; }
  const std::filesystem::path& file() const { return library_.file(); }

 private:
  PiplInfo pipl_;
  LoadedPlugin library_;
  PF_EntryPointFunc entry_;
};

}  // namespace drelix::host
