/*
 * Offers a plug-in the suites it may acquire through the basic suite: a fixed list of constant
 * function tables, each matched by name and version. At most one HostSuites exists at a time, and
 * every C entry point reaches it through HostSuites::active(), since suite calls carry no host
 * pointer. Without a host, those calls return an error. Exceptions inside a call are caught, and
 * only the first is kept, with a note of what was being done, until takeFailure turns it into
 * text. Acquisitions are counted per name and version so unreleasedSuites can report suites the
 * plug-in never gave back.
 */
#include "HostApp/HostSuites.h"

#include <cstring>
#include <string>
#include <utility>

#include "HostApp/HostError.h"
#include "HostApp/WorldCopy.h"

namespace drelix::host {
namespace {

HostSuites* activeSuites = nullptr;

std::string suiteKey(const char* name, int32_t version) {
  // Name "S" and version 2 give the key "S 2".
  return std::string(name) + " " + std::to_string(version);
}

}  // namespace

// The C functions of the suite tables.
struct SuiteEntryPoints {
  // Runs a suite call with the live HostSuites (`noHost` without one). What
  // it throws is kept for the host to report once the command returns; the
  // plug-in gets `failed`.
  template <class Result, class Call>
  static Result onActive(Result noHost, Result failed, const char* where, Call&& call) {
    HostSuites* host = HostSuites::active();
    if (host == nullptr) return noHost;
    try {
      // Only exceptions are intercepted; a code the call returns itself passes through unchanged.
      return call(*host);
    } catch (...) {
      host->noteFailure(where);
      return failed;
    }
  }

  static SPErr acquireSuite(const char* name, int32_t version, const void** suite);
  static SPErr releaseSuite(const char* name, int32_t version);
  static SPBoolean isEqual(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
  }

  static A_Err registerWithAEGP(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id) {
    return onActive<A_Err>(
        PF_Err_BAD_CALLBACK_PARAM, PF_Err_OUT_OF_MEMORY, "registering the plug-in",
        [&](HostSuites& host) {
          if (name == nullptr || id == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
          // Ids count up from 1 in order of registration; registering the same name twice gives
          // two ids.
          const auto newId = static_cast<AEGP_PluginID>(host.registrations_.size() + 1);
          // The name is read up to 256 characters even when it has no NUL.
          host.registrations_.emplace_back(std::string(name, strnlen(name, 256)), newId);
          *id = newId;
          return PF_Err_NONE;
        });
  }

  static PF_Err clearPixelFormats(PF_ProgPtr effectRef) {
    return onActive<PF_Err>(PF_Err_BAD_CALLBACK_PARAM, PF_Err_OUT_OF_MEMORY,
                            "declaring pixel formats", [&](HostSuites& host) {
                              // operator[] creates the list on first use, so clearing for a new
                              // effect_ref leaves an empty entry.
                              host.pixelFormats_[effectRef].clear();
                              return PF_Err_NONE;
                            });
  }
  static PF_Err addPixelFormat(PF_ProgPtr effectRef, PF_PixelFormat format) {
    return onActive<PF_Err>(PF_Err_BAD_CALLBACK_PARAM, PF_Err_OUT_OF_MEMORY,
                            "declaring pixel formats", [&](HostSuites& host) {
                              host.pixelFormats_[effectRef].push_back(format);
                              return PF_Err_NONE;
                            });
  }

  static PF_Err copy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* srcRect,
                     PF_Rect* dstRect) {
    // Works without an active host too; the failure is then only reported as an error code.
    try {
      return copyWorld(src, dst, srcRect, dstRect);
    } catch (...) {
      if (HostSuites* host = HostSuites::active())
        host->noteFailure("copying the input to the output");
      return PF_Err_OUT_OF_MEMORY;
    }
  }

  static A_Err newMemHandle(AEGP_PluginID owner, const A_char* what, AEGP_MemSize size,
                            AEGP_MemFlag flags, AEGP_MemHandle* handle) {
    // The handle is cleared before the host check, so a plug-in never sees a stale value after a
    // failure.
    if (handle != nullptr) *handle = nullptr;
    return onActive<A_Err>(
        PF_Err_BAD_CALLBACK_PARAM, PF_Err_OUT_OF_MEMORY, "making a memory block for the plug-in",
        [&](HostSuites& host) { return host.memory_.create(owner, what, size, flags, handle); });
  }
  static A_Err freeMemHandle(AEGP_MemHandle handle) {
    // These calls go straight to MemoryBlocks, whose methods report errors as codes.
    HostSuites* host = HostSuites::active();
    return host == nullptr ? PF_Err_BAD_CALLBACK_PARAM : host->memory_.free(handle);
  }
  static A_Err lockMemHandle(AEGP_MemHandle handle, void** address) {
    HostSuites* host = HostSuites::active();
    return host == nullptr ? PF_Err_BAD_CALLBACK_PARAM : host->memory_.lock(handle, address);
  }
  static A_Err unlockMemHandle(AEGP_MemHandle handle) {
    HostSuites* host = HostSuites::active();
    return host == nullptr ? PF_Err_BAD_CALLBACK_PARAM : host->memory_.unlock(handle);
  }
  static A_Err memHandleSize(AEGP_MemHandle handle, AEGP_MemSize* size) {
    HostSuites* host = HostSuites::active();
    return host == nullptr ? PF_Err_BAD_CALLBACK_PARAM : host->memory_.size(handle, size);
  }
};

namespace {

const SPBasicSuite kBasicSuite = {SuiteEntryPoints::acquireSuite, SuiteEntryPoints::releaseSuite,
                                  SuiteEntryPoints::isEqual};
const AEGP_UtilitySuite11 kUtilitySuite = {SuiteEntryPoints::registerWithAEGP};
const PF_PixelFormatSuite1 kPixelFormatSuite = {SuiteEntryPoints::clearPixelFormats,
                                                SuiteEntryPoints::addPixelFormat};
const PF_WorldTransformSuite1 kWorldTransformSuite = {SuiteEntryPoints::copy};
const AEGP_MemorySuite1 kMemorySuite = {
    SuiteEntryPoints::newMemHandle, SuiteEntryPoints::freeMemHandle,
    SuiteEntryPoints::lockMemHandle, SuiteEntryPoints::unlockMemHandle,
    SuiteEntryPoints::memHandleSize};

struct OfferedSuite {
  const char* name;
  int32_t version;
  const void* table;
  // When set, the suite is handed out only when the application id is PF_APPL_ID_PREMIERE.
  bool premiereOnly;
};

const OfferedSuite kOfferedSuites[] = {
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, &kUtilitySuite, false},
    {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &kPixelFormatSuite, true},
    {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, &kWorldTransformSuite, false},
    {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, &kMemorySuite, false},
};

const OfferedSuite* findOffered(const char* name, int32_t version, A_u_long applId) {
  for (const OfferedSuite& s : kOfferedSuites) {
    if (std::strcmp(s.name, name) != 0 || s.version != version) continue;
    // A matching name and version with the wrong application id ends the search with no suite.
    if (s.premiereOnly && applId != PF_APPL_ID_PREMIERE) return nullptr;
    return &s;
  }
  return nullptr;
}

}  // namespace

SPErr SuiteEntryPoints::acquireSuite(const char* name, int32_t version, const void** suite) {
  if (suite == nullptr) return kSPBadParameterError;
  *suite = nullptr;
  if (name == nullptr) return kSPBadParameterError;
  return onActive<SPErr>(kSPBadParameterError, kSPBadParameterError, "handing out a suite",
                         [&](HostSuites& host) {
                           const OfferedSuite* offered = findOffered(name, version, host.applId_);
                           if (offered == nullptr) return kSPSuiteNotFoundError;
                           // The key uses the offered name, which equals the requested one, so
                           // releaseSuite with the same name and version finds this count.
                           ++host.acquired_[suiteKey(offered->name, version)];
                           *suite = offered->table;
                           return kSPNoError;
                         });
}

SPErr SuiteEntryPoints::releaseSuite(const char* name, int32_t version) {
  if (name == nullptr) return kSPBadParameterError;
  return onActive<SPErr>(kSPBadParameterError, kSPBadParameterError, "taking back a suite",
                         [&](HostSuites& host) {
                           const auto it = host.acquired_.find(suiteKey(name, version));
                           // Releasing a suite never acquired, or more often than acquired, is an
                           // error and leaves the counts unchanged.
                           if (it == host.acquired_.end() || it->second == 0)
                             return kSPBadParameterError;
                           --it->second;
                           return kSPNoError;
                         });
}

HostSuites::HostSuites(A_u_long applId) : applId_(applId) {
  // The check comes before registering, so a second HostSuites throws and leaves the first one
  // active.
  if (activeSuites != nullptr) throw HostError("only one host can offer suites at a time");
  activeSuites = this;
}

HostSuites::~HostSuites() { activeSuites = nullptr; }

HostSuites* HostSuites::active() { return activeSuites; }

void HostSuites::noteFailure(const char* where) noexcept {
  if (failure_) return;
  failure_ = std::current_exception();
  failureWhere_ = where;
}

std::optional<std::string> HostSuites::takeFailure() {
  if (!failure_) return std::nullopt;
  // std::exchange empties failure_, so the next command starts with no failure.
  return failureText(std::exchange(failure_, nullptr), failureWhere_);
}

const SPBasicSuite* HostSuites::basicSuite() const { return &kBasicSuite; }

std::map<std::string, int> HostSuites::unreleasedSuites() const {
  std::map<std::string, int> open;
  for (const auto& [key, count] : acquired_) {
    // Fully released suites are left out, so an empty map means every acquire was matched by a
    // release.
    if (count != 0) open.emplace(key, count);
  }
  return open;
}

std::vector<PF_PixelFormat> HostSuites::pixelFormats(PF_ProgPtr effectRef) const {
  const auto it = pixelFormats_.find(effectRef);
  // An effect_ref that never declared formats gets an empty list.
  return it == pixelFormats_.end() ? std::vector<PF_PixelFormat>{} : it->second;
}

}  // namespace drelix::host
