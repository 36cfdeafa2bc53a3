#include "HostSdk/SuiteHelpers.h"

#include <cstdio>

namespace {

// Written with our own bounded copy rather than the host's sprintf: the
// helpers must work even for a host whose callbacks are missing.
void ReportSuiteFailure(PF_OutData* out_data, const char* message) {
  if (out_data == nullptr) return;
  out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
  std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s", message);
}

}  // namespace

extern "C" PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                                    int32_t version, const char* message, const void** suite) {
  if (suite != nullptr) *suite = nullptr;
  const SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;

  const void* acquired = nullptr;
  bool ok = basic != nullptr && basic->AcquireSuite != nullptr && suite != nullptr &&
            basic->AcquireSuite(name, version, &acquired) == kSPNoError;
  if (ok && acquired == nullptr) {
    // The host said yes but gave nothing: balance its count, then refuse.
    if (basic->ReleaseSuite != nullptr) basic->ReleaseSuite(name, version);
    ok = false;
  }
  if (!ok) {
    ReportSuiteFailure(out_data, message != nullptr ? message : AEFX_DEFAULT_ACQUIRE_MESSAGE);
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  *suite = acquired;
  return PF_Err_NONE;
}

extern "C" PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                                    int32_t version, const char* message) {
  const SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
  const bool ok = basic != nullptr && basic->ReleaseSuite != nullptr &&
                  basic->ReleaseSuite(name, version) == kSPNoError;
  if (!ok) {
    ReportSuiteFailure(out_data, message != nullptr ? message : AEFX_DEFAULT_RELEASE_MESSAGE);
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  return PF_Err_NONE;
}
