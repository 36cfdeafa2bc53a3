/*
 * HostSdk utility code: acquiring and releasing one suite for the length of a
 * command, reporting a failure to the host instead of throwing.
 */
#ifndef HOSTSDK_SUITE_HELPERS_H
#define HOSTSDK_SUITE_HELPERS_H

#include "HostSdk/BasicSuite.h"
#include "HostSdk/EffectRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AEFX_DEFAULT_ACQUIRE_MESSAGE "Not able to acquire AEFX Suite."
#define AEFX_DEFAULT_RELEASE_MESSAGE "Not able to release AEFX Suite."

/*
 * Acquires suite name/version through in_data->pica_basicP into *suite.
 * On failure (no basic suite, or the host refuses) *suite is null, the result
 * is PF_Err_BAD_CALLBACK_PARAM, PF_OutFlag_DISPLAY_ERROR_MESSAGE is ORed into
 * out_data->out_flags and message (AEFX_DEFAULT_ACQUIRE_MESSAGE when null)
 * is written into out_data->return_msg, cut to fit.
 */
PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         int32_t version, const char* message, const void** suite);

/* Releases suite name/version; reports a failure like AEFX_AcquireSuite, with
 * AEFX_DEFAULT_RELEASE_MESSAGE as the default message. */
PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         int32_t version, const char* message);

#ifdef __cplusplus
}
#endif

#endif
