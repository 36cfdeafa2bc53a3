/*
 * Answers the host's About and GlobalSetup commands. GlobalSetup registers with the host to obtain
 * pluginId, starts the engine with Filter_InitPlugin, marks the stored frame size as unset and
 * reports the plug-in version. Under Premiere it also declares the pixel formats. Each suite is
 * acquired and released inside one helper, so no suite stays held after a command returns.
 */
#include <cerrno>

#include "HostSdk/SuiteHelpers.h"
#include "TamsorDrelixLiteLib.h"
#include "TamsorDrelixLite/Plugin.h"

namespace {

// Offered to Premiere only, in this order.
constexpr PF_PixelFormat kPremierePixelFormats[] = {
    PF_PixelFormat_VUya,
    PF_PixelFormat_BGra,
    PF_PixelFormat_vuya,
    PF_PixelFormat_bgra,
};

// Registration fills pluginId, which AllocateLockedHandle passes with each memory block. If the
// suite or its function is missing, pluginId keeps its earlier value.
void RegisterWithHost(PF_InData* in_data, PF_OutData* out_data) {
  const void* suite = nullptr;
  AEFX_AcquireSuite(in_data, out_data, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, nullptr,
                    &suite);
  // Only whether a suite came back decides; the error is already reported.
  if (suite == nullptr) return;
  const auto* utility = static_cast<const AEGP_UtilitySuite11*>(suite);
  if (utility->AEGP_RegisterWithAEGP != nullptr) {
    utility->AEGP_RegisterWithAEGP(nullptr, DRELIX_PLUGIN_NAME, &pluginId);
  }
  AEFX_ReleaseSuite(in_data, out_data, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, nullptr);
}

// Clearing first leaves the host's list as exactly the four formats above, in their order. Each
// suite function is checked on its own, so a missing clear still lets the formats be added.
void DeclarePremierePixelFormats(PF_InData* in_data, PF_OutData* out_data) {
  const void* suite = nullptr;
  AEFX_AcquireSuite(in_data, out_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, nullptr,
                    &suite);
  if (suite == nullptr) return;
  const auto* formats = static_cast<const PF_PixelFormatSuite1*>(suite);
  if (formats->ClearSupportedPixelFormats != nullptr) {
    formats->ClearSupportedPixelFormats(in_data->effect_ref);
  }
  if (formats->AddSupportedPixelFormat != nullptr) {
    for (PF_PixelFormat format : kPremierePixelFormats) {
      formats->AddSupportedPixelFormat(in_data->effect_ref, format);
    }
  }
  AEFX_ReleaseSuite(in_data, out_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, nullptr);
}

}  // namespace

extern "C" PF_Err About(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                        PF_LayerDef*) {
  if (in_data == nullptr || out_data == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  // Without the utility callbacks the About message is left as it was, and the command still
  // succeeds.
  if (in_data->utils != nullptr && in_data->utils->ansi.sprintf != nullptr) {
    in_data->utils->ansi.sprintf(out_data->return_msg, DRELIX_ABOUT_TEXT);
  }
  return PF_Err_NONE;
}

extern "C" PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                              PF_LayerDef*) {
  if (in_data == nullptr || out_data == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;

  RegisterWithHost(in_data, out_data);
  // An engine that could not make its frame store refuses every frame after;
  // the host hears it now, not as a render that fails for no stated reason.
  if (Filter_InitPlugin(0) != 0)
    return errno == ENOMEM ? PF_Err_OUT_OF_MEMORY : PF_Err_INTERNAL_STRUCT_DAMAGED;
  // Render overwrites all three from its input layer before reading them, so -1 only marks that no
  // frame has been seen since setup.
  storedWidth = -1;
  storedHeight = -1;
  storedRowBytes = -1;
  out_data->my_version = DRELIX_PLUGIN_VERSION;
  if (in_data->appl_id == PF_APPL_ID_PREMIERE) DeclarePremierePixelFormats(in_data, out_data);
  return PF_Err_NONE;
}
