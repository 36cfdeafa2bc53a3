/*
 * HostSdk: the host suites used by effect plug-ins, each with the name and
 * version under which SPBasicSuite::AcquireSuite hands it out.
 */
#ifndef HOSTSDK_HOST_SUITES_H
#define HOSTSDK_HOST_SUITES_H

#include "HostSdk/EffectRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- "AEGP Utility Suite" version 11 --------------------------------------- */

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion11 11

/* The id under which the host knows a registered plug-in; 0 before registration. */
typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;

typedef struct AEGP_UtilitySuite11 {
  /* Registers the plug-in under plugin_name and stores its id in *plugin_id. */
  A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                 AEGP_PluginID* plugin_id);
} AEGP_UtilitySuite11;

/* ---- "PF Pixel Format Suite" version 1 ------------------------------------- */

#define kPFPixelFormatSuite "PF Pixel Format Suite"
#define kPFPixelFormatSuiteVersion1 1

/* A pixel format: four characters, the first one in the lowest byte. */
typedef A_u_long PF_PixelFormat;
#define PF_PixelFormat_FROM_CHARS(a, b, c, d) PF_FOURCC(d, c, b, a)
#define PF_PixelFormat_VUya PF_PixelFormat_FROM_CHARS('V', 'U', 'y', 'a') /* 0x61795556 */
#define PF_PixelFormat_BGra PF_PixelFormat_FROM_CHARS('B', 'G', 'r', 'a') /* 0x61724742 */
#define PF_PixelFormat_vuya PF_PixelFormat_FROM_CHARS('v', 'u', 'y', 'a') /* 0x61797576 */
#define PF_PixelFormat_bgra PF_PixelFormat_FROM_CHARS('b', 'g', 'r', 'a') /* 0x61726762 */

typedef struct PF_PixelFormatSuite1 {
  /* Forgets every format the effect declared so far. */
  PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
  /* Appends one format to the effect's list of accepted formats. */
  PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PF_PixelFormat pixel_format);
} PF_PixelFormatSuite1;

/* ---- "PF World Transform Suite" version 1 ---------------------------------- */

#define kPFWorldTransformSuite "PF World Transform Suite"
#define kPFWorldTransformSuiteVersion1 1

typedef struct PF_WorldTransformSuite1 {
  /* Copies src_rect of src into dst_rect of dst; a null rectangle means the
   * whole world. Worlds of different sizes are scaled to fit. */
  PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst,
                 PF_Rect* src_rect, PF_Rect* dst_rect);
} PF_WorldTransformSuite1;

/* ---- "AEGP Memory Suite" version 1 ----------------------------------------- */

#define kAEGPMemorySuite "AEGP Memory Suite"
#define kAEGPMemorySuiteVersion1 1

/* A block of host memory; its address is known only while it is locked. */
typedef struct AEGP_MemHandleOpaque* AEGP_MemHandle;
typedef A_u_long AEGP_MemSize;
typedef A_long AEGP_MemFlag;
enum { AEGP_MemFlag_NONE = 0, AEGP_MemFlag_CLEAR = 1, AEGP_MemFlag_QUIET = 2 };

typedef struct AEGP_MemorySuite1 {
  /* Makes a block of size bytes owned by plugin_id (zero-filled with
   * AEGP_MemFlag_CLEAR) and stores it in *mem_handle. whatZ describes the
   * block in the host's records. */
  A_Err (*AEGP_NewMemHandle)(AEGP_PluginID plugin_id, const A_char* whatZ, AEGP_MemSize size,
                             AEGP_MemFlag flags, AEGP_MemHandle* mem_handle);
  A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle mem_handle);
  /* Locks the block and stores its address in *ptr_to_ptr. */
  A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle mem_handle, void** ptr_to_ptr);
  A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle mem_handle);
  A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle mem_handle, AEGP_MemSize* size);
} AEGP_MemorySuite1;

#ifdef __cplusplus
}
#endif

#endif
