/*
 * Supplies the C callback tables given to a plug-in. The three interact callbacks look up the
 * EffectInstance behind the effect_ref, forward to it, and turn any exception into an error code.
 * Two string utilities fill the util table.
 */
#include "HostApp/HostCallbacks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "HostApp/EffectInstance.h"

namespace drelix::host {
namespace {

// Runs a call on the instance behind effectRef; no exception leaves it.
template <class Call>
PF_Err onInstance(PF_ProgPtr effectRef, Call&& call) {
  // An effect_ref that names no live instance fails here, before any call is made.
  EffectInstance* instance = EffectInstance::fromEffectRef(effectRef);
  if (instance == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  try {
    return call(*instance);
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  } catch (...) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}

PF_Err checkoutParam(PF_ProgPtr effectRef, PF_ParamIndex index, A_long time, A_long step,
                     A_u_long scale, PF_ParamDef* param) {
  return onInstance(effectRef,
                    [&](EffectInstance& e) { return e.checkout(index, time, step, scale, param); });
}

PF_Err checkinParam(PF_ProgPtr effectRef, PF_ParamDef* param) {
  return onInstance(effectRef, [&](EffectInstance& e) { return e.checkin(param); });
}

PF_Err addParam(PF_ProgPtr effectRef, PF_ParamIndex index, PF_ParamDefPtr def) {
  return onInstance(effectRef, [&](EffectInstance& e) { return e.addParam(index, def); });
}

A_long ansiSprintf(A_char* buffer, const A_char* format, ...) {
  if (buffer == nullptr || format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  // The buffer is taken to hold PF_MAX_EFFECT_MSG_LEN characters plus the NUL; longer text is cut
  // there.
  const int written = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
  va_end(args);
  if (written < 0) return written;
  // The return is clamped to the length actually kept, not the length the full text would have
  // had.
  return written > PF_MAX_EFFECT_MSG_LEN ? PF_MAX_EFFECT_MSG_LEN : written;
}

A_char* ansiStrcpy(A_char* dest, const A_char* src) {
  if (dest == nullptr || src == nullptr) return dest;
  return std::strcpy(dest, src);
}

// One static table, so utilCallbacks hands every caller the same address.
PF_UtilCallbacks utilities = {{ansiSprintf, ansiStrcpy}};

}  // namespace

PF_InteractCallbacks interactCallbacks() {
  return PF_InteractCallbacks{checkoutParam, checkinParam, addParam};
}

PF_UtilCallbacks* utilCallbacks() { return &utilities; }

}  // namespace drelix::host
