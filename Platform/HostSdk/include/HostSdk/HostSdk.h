/* HostSdk: everything a host or an effect plug-in needs, in one include. */
#ifndef HOSTSDK_HOST_SDK_H
#define HOSTSDK_HOST_SDK_H

#include "HostSdk/HostTypes.h"
#include "HostSdk/EffectRecords.h"
#include "HostSdk/BasicSuite.h"
#include "HostSdk/HostSuites.h"
#include "HostSdk/SuiteHelpers.h"
#include "HostSdk/PiplFormat.h"
#ifdef __cplusplus
#include "HostSdk/SuiteHandler.h"
#endif

#endif
