/*
 * Each static callback recovers the FakeFrameHost from the user-data pointer, appends a
 * CallRecord, runs duringCallback, and then answers from the scripted sourceFrame and params
 * functions. A successful fetch raises outstandingFrames and hands out the host itself as the
 * frame handle, and releasing that handle lowers the count, so a balanced run ends at zero.
 * ProcessWith passes the three callbacks and the host into Filter_ProcessFrame.
 */
#include "FakeFrameHost.h"

#include <algorithm>
#include <random>

namespace drelix::testing {

// Rows are 4 * w + padBytes long; for example, 32 wide with 8 bytes of padding gives 136. A
// negative height gives no rows, and every byte starts as 0xEE.
HostFrame::HostFrame(int w, int h, int padBytes)
    : width(w), height(h), rowBytes(w * 4 + padBytes),
      bytes(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h > 0 ? h : 0), 0xEE) {}

void HostFrame::FillRandom(std::uint32_t seed) {
  std::mt19937 random(seed);
  // Padding bytes are randomised too, not only pixels.
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
}

void HostFrame::Fill(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = Pixel(x, y);
      p[0] = a;
      p[1] = r;
      p[2] = g;
      p[3] = b;
    }
  }
}

int FakeFrameHost::GetSourceFrame(void* userData, int frameOffset, int* width, int* height,
                             int* rowBytes, void** pixels, void** frameHandle) {
  auto* host = static_cast<FakeFrameHost*>(userData);
  host->calls.push_back({CallRecord::GetSource, frameOffset});
  // A copy of the record is passed, so a callback that records further calls cannot leave it
  // referring into a reallocated vector.
  if (host->duringCallback) host->duringCallback(CallRecord(host->calls.back()));
  // A failing offset returns before the count is raised, so no release is expected for it.
  if (std::find(host->failingFetches.begin(), host->failingFetches.end(), frameOffset) !=
      host->failingFetches.end()) {
    return -1;
  }
  const HostFrame* frame = host->sourceFrame ? host->sourceFrame(frameOffset) : nullptr;
  // The count rises even when there is no frame to serve, so the caller must release that handle
  // as well.
  ++host->outstandingFrames;
  *frameHandle = host;
  // A missing frame reports zero size and null pixels and leaves rowBytes as the caller set it.
  if (frame == nullptr) {
    *width = 0;
    *height = 0;
    *pixels = nullptr;
    return 0;
  }
  *width = host->overrideReportedSize ? host->reportedWidth : frame->width;
  *height = host->overrideReportedSize ? host->reportedHeight : frame->height;
  *pixels = const_cast<std::uint8_t*>(frame->bytes.data());
  *rowBytes = frame->rowBytes;
  return 0;
}

int FakeFrameHost::ReleaseSourceFrame(void* userData, void* frameHandle) {
  auto* host = static_cast<FakeFrameHost*>(userData);
  host->calls.push_back({CallRecord::Release, 0});
  if (host->duringCallback) host->duringCallback(CallRecord(host->calls.back()));
  // Only a handle equal to this host lowers the count, so foreign or null handles are recorded but
  // not counted.
  if (frameHandle == host) --host->outstandingFrames;
  return 0;
}

int FakeFrameHost::GetFrameParameters(void* userData, int frameOffset, float* intensity,
                                 float* zoomIntensity, float* centerXFixed, float* centerYFixed) {
  auto* host = static_cast<FakeFrameHost*>(userData);
  host->calls.push_back({CallRecord::GetParams, frameOffset});
  if (host->duringCallback) host->duringCallback(CallRecord(host->calls.back()));
  const FrameParams p = host->params(frameOffset);
  *intensity = p.intensity;
  *zoomIntensity = p.zoomIntensity;
  *centerXFixed = p.centerXFixed;
  *centerYFixed = p.centerYFixed;
  return 0;
}

std::vector<int> FakeFrameHost::OffsetsOf(CallRecord::Kind kind) const {
  return testing::OffsetsOf(calls, kind);
}

std::vector<int> OffsetsOf(const std::vector<CallRecord>& calls, CallRecord::Kind kind) {
  std::vector<int> offsets;
  for (const auto& call : calls) {
    if (call.kind == kind) offsets.push_back(call.offset);
  }
  return offsets;
}

int ProcessWith(FakeFrameHost& host, const HostFrame& in, HostFrame& out, int currentFrame,
                int frameCount) {
  return Filter_ProcessFrame(in.bytes.data(), out.bytes.data(), in.rowBytes, out.rowBytes,
                             in.width, in.height, FakeFrameHost::GetSourceFrame,
                             FakeFrameHost::ReleaseSourceFrame, FakeFrameHost::GetFrameParameters, &host,
                             currentFrame, frameCount);
}

}  // namespace drelix::testing
