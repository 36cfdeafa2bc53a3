/*
 * HostSdk: the basic suite through which a plug-in obtains every other suite.
 *
 * A suite is a struct of function pointers, known by name and version. The
 * host hands out the suite's address with AcquireSuite and counts the
 * acquisitions; every successful AcquireSuite is to be paired with one
 * ReleaseSuite of the same name and version.
 */
#ifndef HOSTSDK_BASIC_SUITE_H
#define HOSTSDK_BASIC_SUITE_H

#include "HostSdk/HostTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t SPErr;
typedef A_Boolean SPBoolean;

#define kSPNoError ((SPErr)0)
#define kSPSuiteNotFoundError ((SPErr)PF_FOURCC('S', '!', 'F', 'd'))
#define kSPBadParameterError ((SPErr)PF_FOURCC('P', 'a', 'r', 'm'))

typedef struct SPBasicSuite {
  /* On success stores the suite's address in *suite and returns kSPNoError;
   * otherwise returns an error and leaves *suite null. */
  SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int32_t version);
  /* Compares two suite names; non-zero when equal. */
  SPBoolean (*IsEqual)(const char* token1, const char* token2);
} SPBasicSuite;

#ifdef __cplusplus
}
#endif

#endif
