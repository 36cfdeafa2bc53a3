#pragma once

#include "HostSdk/EffectRecords.h"

namespace drelix::host {

// The interaction callbacks handed to the plug-in in PF_InData::inter:
// add_param, checkout_param and checkin_param on the EffectInstance behind
// the effect_ref. An effect_ref of no living instance gives
// PF_Err_BAD_CALLBACK_PARAM; nothing thrown inside crosses back into the
// plug-in.
PF_InteractCallbacks interactCallbacks();

// The utility callbacks of PF_InData::utils. The ANSI sprintf writes at most
// PF_MAX_EFFECT_MSG_LEN characters and a terminating zero, the size of
// PF_OutData::return_msg, the one buffer an effect formats into; strcpy is
// the C library's.
PF_UtilCallbacks* utilCallbacks();

}  // namespace drelix::host
