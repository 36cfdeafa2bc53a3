/*
 * HostSdk: scalar types shared by the host and its effect plug-ins.
 *
 * Every width is fixed so that host and plug-in agree on the records
 * whatever the compiler's idea of "long" is.
 */
#ifndef HOSTSDK_HOST_TYPES_H
#define HOSTSDK_HOST_TYPES_H

#include <stdint.h>

typedef char A_char;
typedef uint8_t A_u_char;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef uint8_t A_Boolean;

/* Error code of the AEGP suites: 0 is success. */
typedef int32_t A_Err;

/* Error code of the effect interface: 0 (PF_Err_NONE) is success. */
typedef int32_t PF_Err;

typedef A_Boolean PF_Boolean;
typedef double PF_FpLong;
typedef float PF_FpShort;

/* 16.16 signed fixed point: 0x00010000 is 1.0. */
typedef int32_t PF_Fixed;
#define PF_FIXED_ONE ((PF_Fixed)0x00010000)

/*
 * Four-character code: the first character is the most significant byte,
 * so PF_FOURCC('P','P','r','o') is 0x5050726F.
 */
#define PF_FOURCC(a, b, c, d)                                                   \
  ((A_u_long)(((A_u_long)(A_u_char)(a) << 24) | ((A_u_long)(A_u_char)(b) << 16) | \
              ((A_u_long)(A_u_char)(c) << 8) | (A_u_long)(A_u_char)(d)))

#endif
