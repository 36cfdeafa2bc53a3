// Stands in for the engine library in the plug-in's unit tests: it records
// every Filter_ call and can run a hook inside Filter_ProcessFrame, where the
// real engine would call the frame callbacks.
#ifndef DRELIX_TESTS_FAKE_ENGINE_H
#define DRELIX_TESTS_FAKE_ENGINE_H

#include <functional>
#include <vector>

#include "TamsorDrelixLiteLib.h"

namespace fakeengine {

struct SetParametersCall {
  int width, height, rowBytes;
  float intensity, zoomIntensity, centerXFixed, centerYFixed;
};

struct ProcessFrameCall {
  const void* inPixels;
  void* outPixels;
  int inRowBytes, outRowBytes, width, height;
  GetSourceFrameFunc getSourceFrame;
  ReleaseSourceFrameFunc releaseSourceFrame;
  GetFrameParametersFunc getFrameParameters;
  void* userData;
  int currentFrame, frameCount;
};

struct Calls {
  std::vector<int> initPlugin;  // the reserved argument of each call
  std::vector<SetParametersCall> setParameters;
  std::vector<ProcessFrameCall> processFrame;
  int finalizePlugin = 0;
  std::function<void()> duringSetParameters;        // may throw
  std::function<void(const ProcessFrameCall&)> duringProcessFrame;
  // What the calls return, and the errno a refusal leaves.
  int initPluginResult = 0;
  int setParametersResult = 0;
  int processFrameResult = 0;
  int refusalErrno = 0;
};

Calls& Recorded();
void Reset();

// While set, every nothrow operator new of this test program returns null,
// as it does when memory has run out.
extern bool nothrowNewFails;

}  // namespace fakeengine

#endif
