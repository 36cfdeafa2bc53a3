/*
 * Answers the engine's frame callbacks from a fuzz script. Each callback first checks, through Of,
 * that userData is the host and that the call comes between EnterProcessFrame and
 * LeaveProcessFrame; it then reads its behaviour from the shared ScriptReader. GetSourceFrame
 * hands out a new FetchRecord as the frame handle and tracks it in outstanding_; the record owns a
 * buffer exactly as large as the claimed size. ReleaseSourceFrame accepts only handles still
 * tracked and deletes them, and the destructor deletes any that were never released.
 */
#include "ScriptedFrameHost.h"

#include <cstdlib>
#include <memory>

#include "ExactHostFrame.h"
#include "HostileValues.h"

namespace drelix::fuzz {

namespace {

// Frames larger than this are only claimed when they hold nothing.
constexpr std::int32_t kMaxFrameSide = 72;

// Aborting turns any broken host rule into a crash that the fuzzer reports.
[[noreturn]] void Fail() { std::abort(); }

void* const kPoison = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x10));

}  // namespace

struct ScriptedFrameHost::FetchRecord {
  std::unique_ptr<ExactHostFrame> frame;
};

ScriptedFrameHost::~ScriptedFrameHost() {
  // Frees the frames of fetches that were never released, so an aborted run still cleans up.
  for (FetchRecord* record : outstanding_) delete record;
}

void ScriptedFrameHost::EnterProcessFrame(std::int32_t frameWidth, std::int32_t frameHeight) {
  insideProcessFrame_ = true;
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
}

ScriptedFrameHost& ScriptedFrameHost::Of(void* userData) {
  auto* host = static_cast<ScriptedFrameHost*>(userData);
  if (host == nullptr || !host->insideProcessFrame_) Fail();
  return *host;
}

int ScriptedFrameHost::GetSourceFrame(void* userData, int, int* width, int* height, int* rowBytes,
                                      void** pixels, void** frameHandle) {
  ScriptedFrameHost& host = Of(userData);
  if (width == nullptr || height == nullptr || rowBytes == nullptr || pixels == nullptr ||
      frameHandle == nullptr) {
    Fail();
  }
  ScriptReader& in = host.script_;

  // Picks one of eight cases: 0 fails, 1 gives no pixels, 2 to 5 change the claimed size, and 6
  // and 7 keep the stored size.
  const std::uint8_t behaviour = in.Byte() % 8;
  if (behaviour == 0) {
    *width = *height = *rowBytes = INT32_MAX;
    *pixels = kPoison;
    *frameHandle = kPoison;
    return -1;
  }

  std::int32_t claimedWidth = host.frameWidth_;
  std::int32_t claimedHeight = host.frameHeight_;
  switch (behaviour) {
    case 2:  // smaller
      // For example, with a stored width of 10 and a byte of 25, the claim is 25 % 11 = 3.
      claimedWidth = static_cast<std::int32_t>(in.Byte() % (host.frameWidth_ + 1));
      claimedHeight = static_cast<std::int32_t>(in.Byte() % (host.frameHeight_ + 1));
      break;
    case 3:  // negative sizes
      // Gives a value from -1 down to -256.
      claimedWidth = in.Flag() ? -1 - in.Byte() : INT32_MIN;
      claimedHeight = in.Flag() ? claimedHeight : -1 - in.Byte();
      break;
    case 4:  // larger
      claimedWidth += in.Byte() % 9;
      claimedHeight += in.Byte() % 9;
      break;
    case 5:  // a huge side with nothing in it
      if (in.Flag()) {
        claimedWidth = INT32_MAX;
        claimedHeight = 0;
      } else {
        claimedWidth = 0;
        claimedHeight = INT32_MAX;
      }
      break;
    default:
      break;
  }
  // Only sizes with both sides positive are capped: 80x5 becomes 0x0, while 0 by INT32_MAX and
  // negative sides pass unchanged.
  if ((claimedWidth > kMaxFrameSide || claimedHeight > kMaxFrameSide) && claimedWidth > 0 &&
      claimedHeight > 0) {
    claimedWidth = claimedHeight = 0;
  }

  auto* record = new FetchRecord;
  // The record is tracked before it is handed out, so any release of it can be checked.
  host.outstanding_.insert(record);
  *frameHandle = record;
  *width = claimedWidth;
  *height = claimedHeight;
  if (behaviour == 1) {
    *pixels = nullptr;  // the layer has no pixels at that time
    *rowBytes = in.I32();
  } else {
    const std::int32_t stride = ScriptedRowBytes(in, claimedWidth);
    record->frame = std::make_unique<ExactHostFrame>(claimedWidth, claimedHeight, stride);
    record->frame->Fill(in.Byte());
    *pixels = record->frame->Pixels();
    *rowBytes = stride;
  }
  // Any result but -1 is success.
  static const int kSuccessResults[] = {0, 0, 0, 1, -2, INT32_MAX, INT32_MIN};
  return in.From(kSuccessResults);
}

int ScriptedFrameHost::ReleaseSourceFrame(void* userData, void* frameHandle) {
  ScriptedFrameHost& host = Of(userData);
  auto* record = static_cast<FetchRecord*>(frameHandle);
  // Erase returns 0 for a handle never handed out or already released.
  if (host.outstanding_.erase(record) != 1) Fail();
  // The pixels go with the record: reading them later is a use after free.
  delete record;
  // The result of the release is also scripted.
  return host.script_.Flag() ? 0 : -1;
}

int ScriptedFrameHost::GetFrameParameters(void* userData, int, float* intensity,
                                          float* zoomIntensity, float* centerXFixed,
                                          float* centerYFixed) {
  ScriptedFrameHost& host = Of(userData);
  if (intensity == nullptr || zoomIntensity == nullptr || centerXFixed == nullptr ||
      centerYFixed == nullptr) {
    Fail();
  }
  ScriptReader& in = host.script_;
  *intensity = HostileFloat(in);
  *zoomIntensity = HostileFloat(in);
  *centerXFixed = HostileFloat(in);
  *centerYFixed = HostileFloat(in);
  return in.Flag() ? 0 : -1;
}

}  // namespace drelix::fuzz
