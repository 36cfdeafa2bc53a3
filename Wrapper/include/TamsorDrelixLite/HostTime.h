/*
 * Frame arithmetic over the host's 32-bit times, free of signed overflow.
 */
#ifndef TAMSOR_DRELIX_LITE_HOST_TIME_H
#define TAMSOR_DRELIX_LITE_HOST_TIME_H

#include <cstdint>

namespace drelix {

/* Host time of the frame frameOffset steps from currentTime:
 * frameOffset * timeStep + currentTime, wrapping modulo 2^32. */
int32_t CheckoutTime(int32_t frameOffset, int32_t timeStep, int32_t currentTime);

struct FrameNumbers {
  int32_t currentFrame; /* currentTime / timeStep, truncated toward zero */
  int32_t frameCount;   /* |totalTime / timeStep| */
};

/* False when timeStep is 0: there are no frame numbers then. Quotients that
 * do not fit 32 bits (INT32_MIN / -1, |INT32_MIN / 1|) saturate to
 * INT32_MAX. */
bool ComputeFrameNumbers(int32_t currentTime, int32_t totalTime, int32_t timeStep,
                         FrameNumbers* numbers);

}  // namespace drelix

#endif
