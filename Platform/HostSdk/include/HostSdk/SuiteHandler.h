/*
 * HostSdk utility code: AEGP_SuiteHandler acquires each suite on first use
 * and releases every suite it acquired when it is destroyed, also while an
 * exception unwinds. A suite that cannot be had raises AEGP_SuiteException.
 */
#ifndef HOSTSDK_SUITE_HANDLER_H
#define HOSTSDK_SUITE_HANDLER_H

#include <exception>

#include "HostSdk/BasicSuite.h"
#include "HostSdk/HostSuites.h"

/* Carries the PF_Err of a failed suite acquisition. */
class __attribute__((visibility("default"))) AEGP_SuiteException : public std::exception {
 public:
  explicit AEGP_SuiteException(PF_Err err) noexcept : err_(err) {}
  PF_Err err() const noexcept { return err_; }
  const char* what() const noexcept override;

 private:
  PF_Err err_;
};

class AEGP_SuiteHandler {
 public:
  /* Throws AEGP_SuiteException(PF_Err_BAD_CALLBACK_PARAM) when pica_basicP
   * is null. */
  explicit AEGP_SuiteHandler(const SPBasicSuite* pica_basicP);
  ~AEGP_SuiteHandler();

  AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
  AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

  /* Each acquires its suite on the first call and throws
   * AEGP_SuiteException(PF_Err_BAD_CALLBACK_PARAM) when the host has none. */
  const AEGP_UtilitySuite11* UtilitySuite11();
  const PF_PixelFormatSuite1* PixelFormatSuite1();
  const PF_WorldTransformSuite1* WorldTransformSuite1();
  const AEGP_MemorySuite1* MemorySuite1();

 private:
  struct Slot {
    const char* name;
    int32_t version;
    const void* suite; /* null until acquired */
  };
  enum { kUtility, kPixelFormat, kWorldTransform, kMemory, kSlotCount };

  const void* Acquire(int slot);

  const SPBasicSuite* basic_;
  Slot slots_[kSlotCount];
};

#endif
