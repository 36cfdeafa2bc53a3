/*
 * HostSdk: layout of a plug-in's registration resource ("PIPL").
 *
 * A plug-in file carries the resource as the bytes of an ELF section named
 * PIPL. All integers are little-endian. The resource is a 10-byte header
 *   int16 version (1), int32 reserved (0), int32 property count
 * followed by the properties back to back, each
 *   vendor code '8BIM', key, int32 0, int32 data length n, n data bytes,
 *   zero bytes up to the next multiple of 4.
 * Vendor and key are four-character codes stored as little-endian 32-bit
 * values, so the key 'kind' appears as the bytes "dnik".
 */
#ifndef HOSTSDK_PIPL_FORMAT_H
#define HOSTSDK_PIPL_FORMAT_H

#include "HostSdk/HostTypes.h"

#define PIPL_SECTION_NAME "PIPL"
#define PIPL_RESOURCE_TYPE PF_FOURCC('P', 'I', 'P', 'L')
#define PIPL_RESOURCE_ID 16000

enum {
  PIPL_HEADER_VERSION = 1,
  PIPL_HEADER_SIZE = 10,
  PIPL_PROPERTY_HEADER_SIZE = 16
};

#define PIPL_VENDOR_8BIM PF_FOURCC('8', 'B', 'I', 'M')

/* Property keys. */
#define PIPL_KEY_KIND PF_FOURCC('k', 'i', 'n', 'd')       /* plug-in kind */
#define PIPL_KEY_NAME PF_FOURCC('n', 'a', 'm', 'e')       /* Pascal string */
#define PIPL_KEY_CATEGORY PF_FOURCC('c', 'a', 't', 'g')   /* Pascal string */
#define PIPL_KEY_ENTRY_POINT PF_FOURCC('w', 'x', '8', '6') /* C string: exported function */
#define PIPL_KEY_PIPL_VERSION PF_FOURCC('e', 'P', 'V', 'R')
#define PIPL_KEY_INTERFACE_VERSION PF_FOURCC('e', 'S', 'V', 'R')
#define PIPL_KEY_EFFECT_VERSION PF_FOURCC('e', 'V', 'E', 'R')
#define PIPL_KEY_INFO_FLAGS PF_FOURCC('e', 'I', 'N', 'F')
#define PIPL_KEY_GLOBAL_OUTFLAGS PF_FOURCC('e', 'G', 'L', 'O')
#define PIPL_KEY_GLOBAL_OUTFLAGS2 PF_FOURCC('e', 'G', 'L', '2')
#define PIPL_KEY_MATCH_NAME PF_FOURCC('e', 'M', 'N', 'A')
#define PIPL_KEY_RESERVED_INFO PF_FOURCC('a', 'e', 'F', 'L')

/* Value of the kind property for an effect. */
#define PIPL_KIND_EFFECT PF_FOURCC('e', 'F', 'K', 'T')

#endif
