// A scriptable host for tests: it owns the records of one command, answers
// the interaction and utility callbacks and the four suites, logs every call
// the plug-in makes, and can be told to fail any of them.
#ifndef DRELIX_TESTS_FAKE_EFFECT_HOST_H
#define DRELIX_TESTS_FAKE_EFFECT_HOST_H

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HostSdk/HostSdk.h"

namespace fakehost {

using ParamBytes = std::array<unsigned char, sizeof(PF_ParamDef)>;

struct MemBlock {
  AEGP_PluginID owner = 0;
  std::string description;
  AEGP_MemFlag flags = 0;
  std::vector<unsigned char> bytes;
  int lockCount = 0;
};

class FakeEffectHost {
 public:
  // Installs this host as the one the callbacks answer for.
  FakeEffectHost();
  ~FakeEffectHost();
  FakeEffectHost(const FakeEffectHost&) = delete;
  FakeEffectHost& operator=(const FakeEffectHost&) = delete;

  // ---- the records handed to the plug-in ----
  PF_InData in_data{};
  PF_OutData out_data{};
  PF_UtilCallbacks utils{};
  SPBasicSuite basic{};

  // ---- what the host offers and how it fails ----
  void RemoveBasicSuite() { in_data.pica_basicP = nullptr; }
  std::set<std::string> missingSuites;  // refused by AcquireSuite
  bool releaseFails = false;
  bool acquireGivesNull = false;        // says yes, hands out nothing
  AEGP_PluginID idToAssign = 42;
  int failAddParamAtCall = 0;           // 1-based; 0: never
  PF_Err addParamError = PF_Err_INVALID_INDEX;
  PF_Err copyResult = PF_Err_NONE;
  // Checkout: fills the record; the default answers from checkoutValues.
  std::function<PF_Err(PF_ParamIndex index, A_long time, PF_ParamDef* def)> onCheckout;
  std::map<PF_ParamIndex, PF_ParamDef> checkoutValues;
  std::function<PF_Err(PF_ParamDef* def)> onCheckin;
  A_Err newMemError = 0;
  A_Err lockError = 0;
  A_Err unlockError = 0;

  // ---- what the plug-in did ----
  std::vector<std::string> log;
  std::vector<ParamBytes> declared;     // records accepted by add_param
  std::vector<PF_PixelFormat> formats;  // after ClearSupportedPixelFormats
  std::map<std::string, int> suiteBalance;  // "name version" -> acquired - released
  std::set<const PF_ParamDef*> checkedOut;
  std::set<MemBlock*> liveBlocks;

  int OutstandingSuites() const;
  std::vector<std::string> LogMatching(const std::string& prefix) const;

  // The suites this host hands out.
  AEGP_UtilitySuite11 utilitySuite{};
  PF_PixelFormatSuite1 pixelFormatSuite{};
  PF_WorldTransformSuite1 worldTransformSuite{};
  AEGP_MemorySuite1 memorySuite{};

  static FakeEffectHost* current;
};

std::string Hex(uint32_t value);

}  // namespace fakehost

#endif
