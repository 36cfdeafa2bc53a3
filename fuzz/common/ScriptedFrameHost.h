// The engine's frame callbacks, answered by a host that a fuzz script
// drives: each call reads its behaviour from the script when it is made.
// A fetch fails (with every output poisoned, as none may be read), returns
// no pixels, a frame of the stored size, a smaller or larger one, negative
// sizes, a huge side holding nothing, or a success code other than 0; each
// frame's buffer is exactly as large as its claim and is freed when the
// frame is released. Parameter reads give hostile values.
//
// The host aborts when a callback comes outside Filter_ProcessFrame, gets a
// null output pointer, or a handle is released that was never handed out or
// is released twice.
#pragma once

#include <cstdint>
#include <set>

#include "ScriptReader.h"

namespace drelix::fuzz {

class ScriptedFrameHost {
 public:
  explicit ScriptedFrameHost(ScriptReader& script) : script_(script) {}
  ~ScriptedFrameHost();
  ScriptedFrameHost(const ScriptedFrameHost&) = delete;
  ScriptedFrameHost& operator=(const ScriptedFrameHost&) = delete;

  // Callbacks are accepted only between these two, and fetched frames are
  // of this size unless the script says otherwise.
  void EnterProcessFrame(std::int32_t frameWidth, std::int32_t frameHeight);
  void LeaveProcessFrame() { insideProcessFrame_ = false; }

  bool AllReleased() const { return outstanding_.empty(); }

  // The callbacks; userData is the ScriptedFrameHost.
  static int GetSourceFrame(void* userData, int frameOffset, int* width, int* height,
                            int* rowBytes, void** pixels, void** frameHandle);
  static int ReleaseSourceFrame(void* userData, void* frameHandle);
  static int GetFrameParameters(void* userData, int frameOffset, float* intensity,
                                float* zoomIntensity, float* centerXFixed, float* centerYFixed);

 private:
  struct FetchRecord;
  static ScriptedFrameHost& Of(void* userData);

  ScriptReader& script_;
  bool insideProcessFrame_ = false;
  std::int32_t frameWidth_ = 0;
  std::int32_t frameHeight_ = 0;
  std::set<FetchRecord*> outstanding_;
};

}  // namespace drelix::fuzz
