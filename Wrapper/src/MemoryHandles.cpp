#include "HostSdk/SuiteHandler.h"
#include "TamsorDrelixLite/Plugin.h"

namespace {

// The host files each block under this description.
constexpr const char* kBlockDescription = "cannot alloc memory";

const SPBasicSuite* BasicSuiteOf(const PF_InData* in_data) {
  return in_data != nullptr ? in_data->pica_basicP : nullptr;
}

}  // namespace

extern "C" void* AllocateLockedHandle(AEGP_MemSize size, PF_InData* in_data,
                                      AEGP_MemHandle* handle) {
  AEGP_SuiteHandler suites(BasicSuiteOf(in_data));
  if (handle == nullptr) return nullptr;
  *handle = nullptr;

  const AEGP_MemorySuite1* memory = suites.MemorySuite1();
  const A_Err newErr =
      memory->AEGP_NewMemHandle(pluginId, kBlockDescription, size, AEGP_MemFlag_CLEAR, handle);
  void* address = nullptr;
  if (newErr != 0 || *handle == nullptr) return nullptr;

  if (memory->AEGP_LockMemHandle(*handle, &address) != 0) {
    // A block that cannot be locked is of no use to the caller and could not
    // be freed through FreeLockedHandle, which frees only after an unlock.
    memory->AEGP_FreeMemHandle(*handle);
    *handle = nullptr;
    return nullptr;
  }
  return address;
}

extern "C" void FreeLockedHandle(PF_InData* in_data, AEGP_MemHandle handle) {
  AEGP_SuiteHandler suites(BasicSuiteOf(in_data));
  if (handle == nullptr) return;
  const AEGP_MemorySuite1* memory = suites.MemorySuite1();
  if (memory->AEGP_UnlockMemHandle(handle) == 0) memory->AEGP_FreeMemHandle(handle);
}
