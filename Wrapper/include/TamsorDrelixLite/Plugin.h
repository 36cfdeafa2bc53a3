/*
 * TamsorDrelixLite: the Drelix trail effect plug-in.
 *
 * The host sees only EntryPointFunc. The command handlers, the frame
 * callbacks handed to the engine and the memory-handle helpers are plain C
 * functions declared here so that tests can drive them one by one.
 */
#ifndef TAMSOR_DRELIX_LITE_PLUGIN_H
#define TAMSOR_DRELIX_LITE_PLUGIN_H

#include "HostSdk/EffectRecords.h"
#include "HostSdk/HostSuites.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Parameter indices; each declared parameter's id equals its index. */
enum {
  INPUT_LAYER = 0, /* the host's own input layer, never declared */
  SOURCE_LAYER = 1,
  INTENSITY_SLIDER = 2,
  ZOOM_SLIDER = 3,
  ZOOM_CENTER = 4,
  NUM_PARAMS = 5
};

/* Name shown by the host, match name and registration name alike. */
#define DRELIX_PLUGIN_NAME "TamsorDrelixLite"
#define DRELIX_ABOUT_TEXT "Tamsor Drelix FX v 1.0"
/* Version 3.0.0, develop stage, build 1; the registration resource agrees. */
#define DRELIX_PLUGIN_VERSION PF_VERSION(3, 0, 0, PF_Stage_DEVELOP, 1)

/* ---- plug-in-wide state, shared by every instance in the process -------- */

extern AEGP_PluginID pluginId; /* 0 until global setup registers the plug-in */
/* Input geometry of the latest render; -1 after global setup until one runs. */
extern A_long storedWidth;
extern A_long storedHeight;
extern A_long storedRowBytes;
/* Set when GetSourceFrame could not allocate the record of a fetch. The
   engine takes such a fetch for a frame without pixels and blends black in
   its place, so Render fails that frame for memory instead. */
extern int sourceFetchOutOfMemory;

/* ---- the host's entry point ---------------------------------------------- */

__attribute__((visibility("default"))) PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data,
                                                             PF_OutData* out_data,
                                                             PF_ParamDef* params[],
                                                             PF_LayerDef* output);

/* ---- command handlers (may throw; EntryPointFunc turns that into a PF_Err) */

PF_Err About(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
             PF_LayerDef* output);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output);
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output);
PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
              PF_LayerDef* output);

/* ---- frame callbacks for the engine; userData is the render's PF_InData -- */

int GetSourceFrame(void* userData, int frameOffset, int* width, int* height, int* rowBytes,
                   void** pixels, void** frameHandle);
int ReleaseSourceFrame(void* userData, void* frameHandle);
int GetFrameParameters(void* userData, int frameOffset, float* intensity, float* zoomIntensity,
                       float* centerXFixed, float* centerYFixed);

/* ---- host memory blocks (throw AEGP_SuiteException without a memory suite) */

void* AllocateLockedHandle(AEGP_MemSize size, PF_InData* in_data, AEGP_MemHandle* handle);
void FreeLockedHandle(PF_InData* in_data, AEGP_MemHandle handle);

#ifdef __cplusplus
}
#endif

#endif
