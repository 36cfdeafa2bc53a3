#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostApp/Keyframes.h"
#include "HostApp/Layer.h"
#include "HostApp/Timeline.h"
#include "HostSdk/EffectRecords.h"

namespace drelix::host {

class WorkerPool;

// One effect applied to a layer: the parameters the plug-in declared, the
// value each takes over time, and the records it has checked out. Index 0 is
// the layer the effect is applied to; the plug-in's own parameters follow
// from index 1 in the order of its add_param calls.
//
// Values over time:
//  - a layer parameter shows its layer's frame at that time (the frame that
//    began at or before it); outside the layer's frames it has no pixels
//    (data null, size 0). A checked-out frame stays in memory until it is
//    checked in; a checkout that fails for any reason of the host's (a
//    frame that cannot be read, memory running out) fails, and the reason
//    waits in takeFailure() for the host to report: the plug-in would
//    carry on without the frame. A layer parameter declared with the
//    default "myself" shows the effect's own layer until bound to another;
//  - a float slider follows its keyframe track (its declared value until
//    bound), read at the exact frame position, between frames too;
//  - a point follows its track in pixels and is handed over in 16.16 fixed
//    point, rounded to the nearest 1/65536 pixel.
class EffectInstance {
 public:
  static constexpr int kMaxParams = 64;

  EffectInstance(const Timeline& timeline, std::shared_ptr<const Layer> ownLayer);
  ~EffectInstance();
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;

  // The instance behind an effect_ref handed to the plug-in, or null when
  // no such instance lives.
  static EffectInstance* fromEffectRef(PF_ProgPtr effectRef);
  PF_ProgPtr effectRef() { return this; }

  // --- parameter setup ----------------------------------------------------
  void setAcceptingParams(bool accepting) { acceptingParams_ = accepting; }
  // Adds the parameter whole or not at all. One the host cannot take (more
  // than kMaxParams in all, or memory running out) fails with
  // PF_Err_OUT_OF_MEMORY, and the reason waits in takeFailure() as a failed
  // checkout's does: the plug-in may ignore the error.
  PF_Err addParam(PF_ParamIndex index, const PF_ParamDef* def);
  int paramCount() const { return static_cast<int>(params_.size()) + 1; }  // the own layer included
  const PF_ParamDef& declared(int index) const;                            // 1..paramCount()-1
  // Index of the declared parameter with that label, or -1.
  int findParam(const std::string& label) const;

  // --- values -------------------------------------------------------------
  // Each refuses, with a HostError, a parameter of another type or a value
  // outside what the parameter accepts.
  void bindSlider(int index, ScalarTrack track);
  void bindPoint(int index, PointTrack track);
  void bindLayer(int index, std::shared_ptr<const Layer> layer);

  // The record of parameter `index` at host time t (`scale` units a second).
  // A layer's record gets its pixels only when `frame` is given, which then
  // holds the frame for as long as the record is used; without it the
  // record has none (and no frame is read).
  PF_Err valueAt(PF_ParamIndex index, A_long time, A_u_long scale, PF_ParamDef* out,
                 Layer::Frame* frame) const;

  // --- checkouts ----------------------------------------------------------
  PF_Err checkout(PF_ParamIndex index, A_long time, A_long step, A_u_long scale, PF_ParamDef* out);
  PF_Err checkin(PF_ParamDef* def);
  std::size_t outstandingCheckouts() const { return outstanding_.size(); }
  std::size_t checkoutCount() const { return checkouts_; }

  // A plug-in fetching the trail of a frame that does not follow the one
  // before checks out earlier frames one at a time, newest first. While
  // `frame` renders, a checkout of an earlier frame starts reading the
  // `depth` frames before it on `pool`, so they decode side by side instead
  // of one after another. A null pool reads nothing ahead.
  void setTrailReadAhead(WorkerPool* pool, std::size_t depth);
  void setRenderingFrame(std::int64_t frame) { renderingFrame_ = frame; }
  // Why a checkout or an added parameter failed, for a reason of the
  // host's, once; nothing if none did.
  std::optional<std::string> takeFailure();

  const Timeline& timeline() const { return timeline_; }

 private:
  struct Binding {
    std::shared_ptr<const Layer> layer;
    ScalarTrack slider;
    PointTrack point;
  };
  // What a parameter holds until a value is bound to it.
  Binding initialBinding(const PF_ParamDef& def) const;

  Timeline timeline_;
  std::shared_ptr<const Layer> ownLayer_;
  std::vector<PF_ParamDef> params_;  // index i at params_[i - 1]
  std::vector<Binding> bindings_;    // likewise
  void readTrailAhead(PF_ParamIndex index, A_long time, A_u_long scale) const;
  const Layer* layerOf(PF_ParamIndex index) const;
  // Kept as thrown, with what the plug-in asked for: noting a failure inside
  // a callback must not need memory.
  struct Failure {
    std::exception_ptr thrown;
    bool addingParam = false;      // or reading a frame
    std::int64_t index = 0;        // of the parameter, or of the frame
    const Layer* layer = nullptr;  // the frame's
  };
  // Keeps the failure, unless one is kept.
  void noteFailure(const Failure& failure) noexcept;
  // From a catch block: the failure being handled.
  void noteReadFailure(PF_ParamIndex index, A_long time, A_u_long scale) noexcept;

  struct Checkout {
    const PF_ParamDef* record;
    Layer::Frame frame;  // held until checked in
  };
  std::vector<Checkout> outstanding_;
  Failure failure_;
  WorkerPool* readAheadPool_ = nullptr;
  std::size_t readAheadDepth_ = 0;
  std::int64_t renderingFrame_ = 0;
  std::size_t checkouts_ = 0;
  bool acceptingParams_ = false;
};

// Fills a layer record from a frame (or no pixels when frame is null).
void setLayerRecord(PF_LayerDef& ld, const PixelWorld* frame);

// Pixels to 16.16 fixed point, rounded to nearest; refuses values whose
// fixed-point form does not fit 32 bits.
PF_Fixed pixelsToFixed(double pixels, const std::string& what);

}  // namespace drelix::host
