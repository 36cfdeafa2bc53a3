// What every exported engine call shares: one call at a time, and a refusal
// that says why through errno.
#pragma once

#include <cerrno>
#include <new>
#include <stdexcept>

#include "EngineState.h"

namespace drelix {

// Held for the length of an exported call. A callback that calls back into
// the engine would otherwise resize or delete the images the running call is
// writing, so a call made while another runs is refused.
class EngineCallScope {
 public:
  EngineCallScope() : entered_(!Engine().callRunning) {
    if (entered_) Engine().callRunning = true;
  }
  ~EngineCallScope() {
    if (entered_) Engine().callRunning = false;
  }
  EngineCallScope(const EngineCallScope&) = delete;
  EngineCallScope& operator=(const EngineCallScope&) = delete;

  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

// A trail whose frames cannot all be held in the memory this process can get.
class TrailDoesNotFit : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "the trail does not fit in memory"; }
};

// Returns -1 with errno set to the reason: ENOMEM when memory is the cause,
// EBUSY when another engine call is running, EINVAL otherwise.
inline int Refuse(int reason) {
  errno = reason;
  return -1;
}

// For a catch (...) block: the refusal that the exception in flight stands for.
inline int RefuseForCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Refuse(ENOMEM);
  } catch (const std::length_error&) {
    // A size no buffer can hold.
    return Refuse(ENOMEM);
  } catch (...) {
    return Refuse(EINVAL);
  }
}

}  // namespace drelix
