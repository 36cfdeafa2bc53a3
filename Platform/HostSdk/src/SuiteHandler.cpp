/*
 * Gives an effect lazy access to four host suites through a fixed table of slots, each holding a
 * suite's name, version and cached address. Every accessor goes through Acquire, which asks the
 * host only on the first request. This means a handler acquires each suite at most once. The
 * destructor releases exactly the slots that hold an address. Every failure throws
 * AEGP_SuiteException with PF_Err_BAD_CALLBACK_PARAM.
 */
#include "HostSdk/SuiteHandler.h"

const char* AEGP_SuiteException::what() const noexcept {
  return "host suite not available";
}

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* pica_basicP)
    : basic_(pica_basicP),
      slots_{{kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, nullptr},
             {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, nullptr},
             {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, nullptr},
             {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, nullptr}} {
  // Rejecting a null basic suite here lets Acquire and the destructor use basic_ without checking
  // it.
  if (basic_ == nullptr) throw AEGP_SuiteException(PF_Err_BAD_CALLBACK_PARAM);
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
  // Only what this handler acquired is given back; the host's answer cannot
  // be acted on from a destructor, so it is not examined.
  for (Slot& slot : slots_) {
    if (slot.suite != nullptr && basic_->ReleaseSuite != nullptr) {
      basic_->ReleaseSuite(slot.name, slot.version);
    }
    slot.suite = nullptr;
  }
}

const void* AEGP_SuiteHandler::Acquire(int slot_index) {
  Slot& slot = slots_[slot_index];
  // Returning the cached address avoids a second host acquisition, which would need a second
  // release.
  if (slot.suite != nullptr) return slot.suite;

  const void* suite = nullptr;
  if (basic_->AcquireSuite == nullptr ||
      basic_->AcquireSuite(slot.name, slot.version, &suite) != kSPNoError) {
    // The slot stays null, so a later call asks the host again and the destructor releases nothing
    // for it.
    throw AEGP_SuiteException(PF_Err_BAD_CALLBACK_PARAM);
  }
  if (suite == nullptr) {
    // The host said yes but gave nothing: balance its count, then refuse.
    if (basic_->ReleaseSuite != nullptr) basic_->ReleaseSuite(slot.name, slot.version);
    throw AEGP_SuiteException(PF_Err_BAD_CALLBACK_PARAM);
  }
  // The address is cached only after both checks pass, so the destructor releases only suites the
  // host actually handed out.
  slot.suite = suite;
  return suite;
}

const AEGP_UtilitySuite11* AEGP_SuiteHandler::UtilitySuite11() {
  return static_cast<const AEGP_UtilitySuite11*>(Acquire(kUtility));
}

const PF_PixelFormatSuite1* AEGP_SuiteHandler::PixelFormatSuite1() {
  return static_cast<const PF_PixelFormatSuite1*>(Acquire(kPixelFormat));
}

const PF_WorldTransformSuite1* AEGP_SuiteHandler::WorldTransformSuite1() {
  return static_cast<const PF_WorldTransformSuite1*>(Acquire(kWorldTransform));
}

const AEGP_MemorySuite1* AEGP_SuiteHandler::MemorySuite1() {
  return static_cast<const AEGP_MemorySuite1*>(Acquire(kMemory));
}
