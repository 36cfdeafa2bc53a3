/*
 * HostSdk: the effect interface between a host and an effect plug-in.
 *
 * The host calls the plug-in's entry point with a command selector and the
 * records declared here. The plug-in reads PF_InData, writes PF_OutData,
 * declares and reads parameters through PF_ParamDef and writes pixels into
 * PF_LayerDef worlds. All records are plain C structs with natural alignment;
 * host and plug-in are built from this one header, so they agree on layout.
 */
#ifndef HOSTSDK_EFFECT_RECORDS_H
#define HOSTSDK_EFFECT_RECORDS_H

#include "HostSdk/HostTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SPBasicSuite;

/* ---- command selectors (the host's PF_Cmd) ------------------------------- */

/* Sent as a signed 32-bit value; plug-ins compare it as unsigned. */
typedef A_long PF_Cmd;
enum {
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP = 1,
  PF_Cmd_UNUSED_0 = 2,
  PF_Cmd_GLOBAL_SETDOWN = 3,
  PF_Cmd_PARAMS_SETUP = 4,
  PF_Cmd_SEQUENCE_SETUP = 5,
  PF_Cmd_SEQUENCE_RESETUP = 6,
  PF_Cmd_SEQUENCE_FLATTEN = 7,
  PF_Cmd_SEQUENCE_SETDOWN = 8,
  PF_Cmd_DO_DIALOG = 9,
  PF_Cmd_FRAME_SETUP = 10,
  PF_Cmd_RENDER = 11,
  PF_Cmd_FRAME_SETDOWN = 12,
  PF_Cmd_NUM_CMDS = 13 /* first value no command uses */
};

/* ---- error codes (PF_Err) ------------------------------------------------- */

enum {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516
};

/* ---- out-flags (PF_OutData.out_flags) ------------------------------------- */

typedef A_long PF_OutFlags;
enum {
  PF_OutFlag_NONE = 0,
  /* The host shows PF_OutData.return_msg as an error after the command. */
  PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100
};

/* ---- version packing ------------------------------------------------------ */

/*
 * Plug-in version as reported in PF_OutData.my_version: build in bits 0-8,
 * stage in bits 9-10, fix version in bits 11-14, subversion in bits 15-18,
 * version in bits 19-21. PF_VERSION(3, 0, 0, PF_Stage_DEVELOP, 1) is 0x00180001.
 */
#define PF_VERSION(vers, subvers, bugvers, stage, build)                          \
  ((A_u_long)((((A_u_long)(vers) & 0x7u) << 19) | (((A_u_long)(subvers) & 0xFu) << 15) | \
              (((A_u_long)(bugvers) & 0xFu) << 11) | (((A_u_long)(stage) & 0x3u) << 9) | \
              ((A_u_long)(build) & 0x1FFu)))
enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };

/* ---- host applications (PF_InData.appl_id) -------------------------------- */

#define PF_APPL_ID_AFTER_EFFECTS PF_FOURCC('F', 'X', 'T', 'C')
#define PF_APPL_ID_PREMIERE PF_FOURCC('P', 'P', 'r', 'o')

/* ---- pixels and worlds ---------------------------------------------------- */

/* One 8-bit pixel, channels in memory order alpha, red, green, blue. */
typedef struct PF_Pixel {
  A_u_char alpha;
  A_u_char red;
  A_u_char green;
  A_u_char blue;
} PF_Pixel;

typedef PF_Pixel* PF_PixelPtr;

typedef struct PF_Rect {
  A_long left;
  A_long top;
  A_long right;
  A_long bottom;
} PF_Rect;

/* Layer default of a layer parameter: the layer the effect is applied to. */
enum { PF_LayerDefault_NONE = 0, PF_LayerDefault_MYSELF = -1 };

/*
 * A world: width x height pixels, row 0 (the top row) at data, row r at
 * (char*)data + r * rowbytes. rowbytes may be negative (bottom-up storage)
 * and may exceed width * sizeof(PF_Pixel) (padding). data is null for a
 * layer that has no pixels at the time asked for.
 */
typedef struct PF_LayerDef {
  A_long world_flags; /* host's own use */
  PF_PixelPtr data;
  A_long rowbytes;
  A_long width;
  A_long height;
  PF_Rect extent_hint; /* host's own use; the plug-in ignores it */
  A_long dephault;     /* layer parameter only: PF_LayerDefault_* */
} PF_LayerDef;

typedef PF_LayerDef PF_EffectWorld;

/* ---- parameters ----------------------------------------------------------- */

typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
enum {
  PF_Param_RESERVED = -1,
  PF_Param_LAYER = 0,
  PF_Param_POINT = 6,
  PF_Param_FLOAT_SLIDER = 10
};

enum { PF_MAX_EFFECT_PARAM_NAME_LEN = 31, PF_MAX_EFFECT_MSG_LEN = 255 };

/* Float slider: the value is double precision, everything else single. */
typedef struct PF_FloatSliderDef {
  PF_FpLong value;
  PF_FpShort valid_min;
  PF_FpShort valid_max;
  PF_FpShort slider_min;
  PF_FpShort slider_max;
  PF_FpShort dephault;
  A_short precision;     /* decimal places shown */
  A_short display_flags;
  A_u_long fs_flags;
  PF_FpShort curve_tolerance;
} PF_FloatSliderDef;

/* Point: coordinates in pixels as 16.16 fixed point. */
typedef struct PF_PointDef {
  PF_Fixed x_value;
  PF_Fixed y_value;
  PF_Boolean restrict_bounds; /* keep the point inside the layer */
  PF_Fixed x_dephault;
  PF_Fixed y_dephault;
} PF_PointDef;

typedef union PF_ParamDefUnion {
  PF_LayerDef ld;      /* PF_Param_LAYER */
  PF_FloatSliderDef fs_d; /* PF_Param_FLOAT_SLIDER */
  PF_PointDef td;      /* PF_Param_POINT */
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
  union {
    A_long id;          /* when declared: the parameter's id */
    A_long change_flag; /* when passed back by the host */
  } uu;
  A_long ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
  A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1]; /* label shown by the host */
  A_long flags;
  PF_ParamDefUnion u;
} PF_ParamDef;

typedef PF_ParamDef* PF_ParamDefPtr;
/* The host's array of parameters, indexed by parameter index (0: input layer). */
typedef PF_ParamDef** PF_ParamList;

/* ---- callbacks ------------------------------------------------------------ */

/* Opaque reference to one effect instance; passed back to every callback. */
typedef void* PF_ProgPtr;

/*
 * Interaction callbacks. Each takes the effect_ref of PF_InData first and
 * returns PF_Err_NONE on success.
 *  - checkout_param: fills *param with the value of parameter index at
 *    what_time (in time_scale units). On any other result *param is not to be
 *    read. A checked-out record must be given back with checkin_param.
 *  - checkin_param: gives back a record obtained from checkout_param.
 *  - add_param: appends a parameter (index -1) during parameter setup; the
 *    host copies *def during the call.
 */
typedef struct PF_InteractCallbacks {
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
} PF_InteractCallbacks;

/* The host's C string functions; plug-ins ignore their results. */
typedef struct PF_ANSICallbacks {
  A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
  A_char* (*strcpy)(A_char* dest, const A_char* src);
} PF_ANSICallbacks;

typedef struct PF_UtilCallbacks {
  PF_ANSICallbacks ansi;
} PF_UtilCallbacks;

/* ---- the records of a command --------------------------------------------- */

/* What the host tells the plug-in; the plug-in only reads it. */
typedef struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  A_u_long appl_id;       /* PF_APPL_ID_* */
  A_long current_time;    /* in time_scale units */
  A_long time_step;       /* duration of one frame; may be negative */
  A_long total_time;      /* duration of the layer; may be negative */
  A_u_long time_scale;    /* units per second */
  const struct SPBasicSuite* pica_basicP; /* null when the host offers no suites */
} PF_InData;

/* What the plug-in tells the host. */
typedef struct PF_OutData {
  A_u_long my_version; /* PF_VERSION(...) */
  A_long num_params;   /* input layer included */
  PF_OutFlags out_flags;
  A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
} PF_OutData;

/* The plug-in's one export. */
typedef PF_Err (*PF_EntryPointFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output);

#ifdef __cplusplus
}
#endif

#endif
