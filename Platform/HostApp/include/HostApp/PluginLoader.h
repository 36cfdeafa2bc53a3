#pragma once

#include <filesystem>
#include <string>

namespace drelix::host {

// A plug-in file loaded into the process. The loader resolves the plug-in's
// own dependencies (the engine library beside it, through the plug-in's
// $ORIGIN run path). Destruction releases the handle, but the code stays
// mapped until the process ends, together with any state it keeps.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::filesystem::path& file);
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  // Address of the exported function of that name; a HostError when the
  // plug-in exports none.
  void* symbol(const std::string& name) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  void* handle_ = nullptr;
};

}  // namespace drelix::host
