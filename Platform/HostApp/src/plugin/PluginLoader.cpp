#include "HostApp/PluginLoader.h"

#include <dlfcn.h>

#include <cerrno>

#include "HostApp/HostError.h"

namespace drelix::host {
namespace {

std::string lastLoaderError() {
  const char* message = dlerror();
  return message != nullptr ? message : "unknown error";
}

}  // namespace

LoadedPlugin::LoadedPlugin(const std::filesystem::path& file)
    : file_(std::filesystem::absolute(file)) {
  // An absolute path keeps dlopen from searching the library path instead.
  // The file stays mapped after dlclose: an effect's libraries may keep
  // state for the life of the process (the engine's frame store is never
  // finalised), and unloading them would strand it.
  dlerror();
  errno = 0;
  handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    // The loader's own words do not always say that memory ran out.
    const bool outOfMemory = errno == ENOMEM;
    throw HostError("cannot load plug-in '" + file.string() + "': " + lastLoaderError() +
                    (outOfMemory ? " (out of memory)" : ""));
  }
}

LoadedPlugin::~LoadedPlugin() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedPlugin::symbol(const std::string& name) const {
  dlerror();
  void* address = dlsym(handle_, name.c_str());
  if (address == nullptr) {
    throw HostError("plug-in '" + file_.string() + "' does not export its entry point '" + name +
                    "': " + lastLoaderError());
  }
  return address;
}

}  // namespace drelix::host
