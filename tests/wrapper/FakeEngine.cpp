/*
 * Implements the engine's C entry points for the plug-in tests. Each call appends its arguments to
 * one shared Calls record, runs any hook the test set, and returns the result the test chose. A
 * refusal also sets errno, which the plug-in reads to pick its error code. A replaced nothrow
 * operator new lets a test make every such allocation fail, and Reset clears both between tests.
 */
#include "FakeEngine.h"

#include <cerrno>
#include <new>

namespace fakeengine {

Calls& Recorded() {
  // A function-local static is built on first use, so a call from any translation unit finds it
  // constructed.
  static Calls calls;
  return calls;
}

void Reset() {
  // Hooks are cleared with the rest, so one left by a test cannot run inside the next test's
  // engine calls.
  Recorded() = Calls{};
  nothrowNewFails = false;
}

bool nothrowNewFails = false;

}  // namespace fakeengine

using fakeengine::Recorded;

extern "C" int Filter_InitPlugin(int reserved) {
  Recorded().initPlugin.push_back(reserved);
  // errno is written only on refusal; a success leaves it as the caller had it.
  if (Recorded().initPluginResult != 0) errno = Recorded().refusalErrno;
  return Recorded().initPluginResult;
}

// Through the ordinary operator new, so that every delete still matches.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The flag acts on the whole test program, not only on the plug-in.
  if (fakeengine::nothrowNewFails) return nullptr;
  try {
    // Delegating to the throwing form lets the ordinary delete free these blocks; its bad_alloc
    // becomes the null this form must return.
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

extern "C" int Filter_SetParameters(int width, int height, int rowBytes, float intensity,
                                    float zoomIntensity, float centerXFixed, float centerYFixed) {
  Recorded().setParameters.push_back(
      {width, height, rowBytes, intensity, zoomIntensity, centerXFixed, centerYFixed});
  // The call is recorded before the hook runs, so a hook that throws still leaves it in the
  // record.
  if (Recorded().duringSetParameters) Recorded().duringSetParameters();
  if (Recorded().setParametersResult != 0) errno = Recorded().refusalErrno;
  return Recorded().setParametersResult;
}

extern "C" int Filter_ProcessFrame(const void* inPixels, void* outPixels, int inRowBytes,
                                   int outRowBytes, int width, int height,
                                   GetSourceFrameFunc getSourceFrame,
                                   ReleaseSourceFrameFunc releaseSourceFrame,
                                   GetFrameParametersFunc getFrameParameters, void* userData,
                                   int currentFrame, int frameCount) {
  const fakeengine::ProcessFrameCall call{inPixels,       outPixels,          inRowBytes,
                                          outRowBytes,    width,              height,
                                          getSourceFrame, releaseSourceFrame, getFrameParameters,
                                          userData,       currentFrame,       frameCount};
  Recorded().processFrame.push_back(call);
  // The hook gets the recorded call, callbacks and userData included, so it can call back into the
  // plug-in as the engine would.
  if (Recorded().duringProcessFrame) Recorded().duringProcessFrame(call);
  if (Recorded().processFrameResult != 0) errno = Recorded().refusalErrno;
  return Recorded().processFrameResult;
}

extern "C" int Filter_FinalizePlugin(void) {
  // Only counted; it always returns 0.
  ++Recorded().finalizePlugin;
  return 0;
}
