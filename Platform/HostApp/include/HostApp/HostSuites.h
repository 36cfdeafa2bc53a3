#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HostApp/MemoryBlocks.h"
#include "HostSdk/BasicSuite.h"
#include "HostSdk/HostSuites.h"

namespace drelix::host {

// The suites the host hands out through its basic suite:
//  - "AEGP Utility Suite" 11: AEGP_RegisterWithAEGP gives ids 1, 2, ...;
//  - "PF Pixel Format Suite" 1: only when the host runs as application "PPro";
//    records the formats each effect declares;
//  - "PF World Transform Suite" 1: copyWorld();
//  - "AEGP Memory Suite" 1: MemoryBlocks.
// Suites are plain C function tables without a context argument, so the one
// HostSuites that exists at a time is reached through a process-wide pointer:
// constructing a second one while the first lives is refused.
class HostSuites {
 public:
  explicit HostSuites(A_u_long applId);
  ~HostSuites();
  HostSuites(const HostSuites&) = delete;
  HostSuites& operator=(const HostSuites&) = delete;

  const SPBasicSuite* basicSuite() const;

  // Suites acquired and not yet released, by "name version".
  std::map<std::string, int> unreleasedSuites() const;
  // Names registered through the utility suite, in order, with their ids.
  const std::vector<std::pair<std::string, AEGP_PluginID>>& registrations() const {
    return registrations_;
  }
  // Formats declared by the effect known by that effect_ref, in order.
  std::vector<PF_PixelFormat> pixelFormats(PF_ProgPtr effectRef) const;
  const MemoryBlocks& memory() const { return memory_; }

  // What a suite call failed on for a reason of the host's own (memory
  // running out), once; nothing if none did. The plug-in only sees an error
  // code and may carry on; the host reports this once the command returns.
  std::optional<std::string> takeFailure();

 private:
  friend struct SuiteEntryPoints;
  static HostSuites* active();

  // From a catch block; allocates nothing.
  void noteFailure(const char* where) noexcept;

  std::exception_ptr failure_;
  const char* failureWhere_ = "";
  A_u_long applId_;
  std::map<std::string, int> acquired_;
  std::vector<std::pair<std::string, AEGP_PluginID>> registrations_;
  std::map<PF_ProgPtr, std::vector<PF_PixelFormat>> pixelFormats_;
  MemoryBlocks memory_;
};

}  // namespace drelix::host
