// A scripted host for the engine's frame callbacks: it serves frames of a
// source layer and parameter values by offset, can be told to fail, and
// records every callback in order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TamsorDrelixLiteLib.h"

namespace drelix::testing {

// A host frame of 4-byte pixels (alpha, red, green, blue) with padded rows.
struct HostFrame {
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  std::vector<std::uint8_t> bytes;

  HostFrame() = default;
  HostFrame(int w, int h, int padBytes = 0);
  std::uint8_t* Pixel(int x, int y) {
    return bytes.data() + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 4;
  }
  const std::uint8_t* Pixel(int x, int y) const {
    return bytes.data() + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 4;
  }
  void FillRandom(std::uint32_t seed);
  void Fill(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

struct FrameParams {
  float intensity = 0.8f;
  float zoomIntensity = 0.0f;
  float centerXFixed = 0.0f;
  float centerYFixed = 0.0f;
};

struct CallRecord {
  enum Kind { GetSource, Release, GetParams } kind;
  int offset;  // frame offset; 0 for a release
  bool operator==(const CallRecord& o) const { return kind == o.kind && offset == o.offset; }
};

class FakeFrameHost {
 public:
  // The source layer's frame at an offset from the current frame; frames the
  // layer has no pixels for come back with null pixels.
  std::function<const HostFrame*(int offset)> sourceFrame;
  std::function<FrameParams(int offset)> params = [](int) { return FrameParams{}; };
  // Offsets whose fetch returns -1.
  std::vector<int> failingFetches;
  // Size reported with every fetch instead of the frame's own, when set.
  bool overrideReportedSize = false;
  int reportedWidth = 0;
  int reportedHeight = 0;

  // Runs inside every callback, after it is recorded: where a host would
  // do its own work (and might call back into the engine).
  std::function<void(const CallRecord&)> duringCallback;

  std::vector<CallRecord> calls;
  int outstandingFrames = 0;

  static int GetSourceFrame(void* userData, int frameOffset, int* width, int* height,
                            int* rowBytes, void** pixels, void** frameHandle);
  static int ReleaseSourceFrame(void* userData, void* frameHandle);
  static int GetFrameParameters(void* userData, int frameOffset, float* intensity,
                                float* zoomIntensity, float* centerXFixed, float* centerYFixed);

  std::vector<int> OffsetsOf(CallRecord::Kind kind) const;
};

// The offsets of the calls of one kind, in order.
std::vector<int> OffsetsOf(const std::vector<CallRecord>& calls, CallRecord::Kind kind);

// Runs Filter_ProcessFrame with the fake host's callbacks.
int ProcessWith(FakeFrameHost& host, const HostFrame& in, HostFrame& out, int currentFrame,
                int frameCount);

}  // namespace drelix::testing
