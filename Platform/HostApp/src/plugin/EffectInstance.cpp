/*
 * Hosts one applied effect for a plug-in. It records the parameters the plug-in declares through
 * addParam and keeps one binding per parameter: a layer, a slider track or a point track. It
 * answers each checkout by filling a copy of the declared record with the bound value at the asked
 * time. Index 0 always means the layer the effect is applied to, so declared parameter i sits at
 * params_[i-1] and bindings_[i-1], two lists kept at one length. Callback errors reach the plug-in
 * as codes, while the first cause is kept in failure_ until takeFailure turns it into text.
 */
#include "HostApp/EffectInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <type_traits>
#include <utility>

#include "HostApp/HostError.h"
#include "HostApp/TextFormat.h"

namespace drelix::host {
namespace {

// The instances that live, so a callback can tell a real effect_ref from a
// stray pointer; callbacks carry no other context.
std::set<const void*>& liveInstances() {
  static std::set<const void*> live;
  return live;
}

const char* typeName(PF_ParamType type) {
  switch (type) {
    case PF_Param_LAYER:
      return "a layer";
    case PF_Param_FLOAT_SLIDER:
      return "a slider";
    case PF_Param_POINT:
      return "a point";
    default:
      return "of another kind";
  }
}

bool knownType(PF_ParamType type) {
  return type == PF_Param_LAYER || type == PF_Param_FLOAT_SLIDER || type == PF_Param_POINT;
}

std::string labelOf(const PF_ParamDef& def) {
  // The name array need not end in NUL, so the label stops at the first NUL or at the end of the
  // array, whichever comes first.
  return std::string(def.name, strnlen(def.name, sizeof def.name));
}

}  // namespace

EffectInstance::EffectInstance(const Timeline& timeline, std::shared_ptr<const Layer> ownLayer)
    : timeline_(timeline), ownLayer_(std::move(ownLayer)) {
  if (!ownLayer_) throw HostError("an effect needs a layer to be applied to");
  // Registered only after the layer check, so a constructor that throws leaves no entry;
  // fromEffectRef casts this very address back from an effect_ref.
  liveInstances().insert(this);
}

EffectInstance::~EffectInstance() { liveInstances().erase(this); }

EffectInstance* EffectInstance::fromEffectRef(PF_ProgPtr effectRef) {
  // An effect_ref not in the set, such as one from a destroyed instance, yields nullptr instead of
  // being cast.
  return liveInstances().count(effectRef) != 0 ? static_cast<EffectInstance*>(effectRef) : nullptr;
}

EffectInstance::Binding EffectInstance::initialBinding(const PF_ParamDef& def) const {
  Binding binding;
  switch (def.param_type) {
    case PF_Param_LAYER:
      // A layer whose default is PF_LayerDefault_MYSELF starts bound to the effect's own layer;
      // any other default starts with a null layer.
      if (def.u.ld.dephault == PF_LayerDefault_MYSELF) binding.layer = ownLayer_;
      break;
    case PF_Param_FLOAT_SLIDER:
      binding.slider = ScalarTrack(def.u.fs_d.value);
      break;
    case PF_Param_POINT:
      // Point defaults arrive in 16.16 fixed point and are stored as pixels: x_value 98304 becomes
      // 98304 / 65536 = 1.5.
      binding.point =
          PointTrack(PointValue{def.u.td.x_value / 65536.0, def.u.td.y_value / 65536.0});
      break;
    default:
      break;
  }
  return binding;
}

PF_Err EffectInstance::addParam(PF_ParamIndex index, const PF_ParamDef* def) {
  // Each guard returns before anything is stored, so a rejected call changes no state.
  if (!acceptingParams_ || def == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  // -1 appends; any other index must be the next free one, so parameters are only ever added in
  // order, never inserted or replaced.
  if (index != -1 && index != paramCount()) return PF_Err_INVALID_INDEX;
  if (!knownType(def->param_type)) return PF_Err_UNRECOGNIZED_PARAM_TYPE;
  if (strnlen(def->name, sizeof def->name) == sizeof def->name) return PF_Err_BAD_CALLBACK_PARAM;
  try {
    if (paramCount() >= kMaxParams) {
      throw HostError("the plug-in declares more parameters than the " +
                      std::to_string(kMaxParams) + " the host takes, its layer included");
    }
    // All that can fail comes first: the two lists keep one length, and a
    // plug-in that ignores the error reads no parameter that is half there.
    Binding binding = initialBinding(*def);
    params_.reserve(params_.size() + 1);
    bindings_.reserve(bindings_.size() + 1);
    params_.push_back(*def);  // the plug-in may reuse its record once this returns
    static_assert(std::is_nothrow_move_constructible_v<Binding>);
    bindings_.push_back(std::move(binding));
  } catch (...) {
    // The failure records paramCount(), the index this parameter would have taken, and is marked
    // as adding a parameter so takeFailure words it that way.
    noteFailure(Failure{std::current_exception(), true, paramCount(), nullptr});
    return PF_Err_OUT_OF_MEMORY;
  }
  return PF_Err_NONE;
}

const PF_ParamDef& EffectInstance::declared(int index) const {
  // Index 0 is the own layer, which has no declared record, so it throws like any out-of-range
  // index.
  if (index < 1 || index >= paramCount()) throw HostError("no parameter " + std::to_string(index));
  return params_[static_cast<std::size_t>(index - 1)];
}

int EffectInstance::findParam(const std::string& label) const {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    // Returns the first parameter whose label matches, as a 1-based index usable with declared and
    // the bind methods.
    if (labelOf(params_[i]) == label) return static_cast<int>(i) + 1;
  }
  return -1;
}

void EffectInstance::bindSlider(int index, ScalarTrack track) {
  const PF_ParamDef& def = declared(index);
  const std::string label = "\"" + labelOf(def) + "\"";
  if (def.param_type != PF_Param_FLOAT_SLIDER)
    throw HostError(label + " is " + typeName(def.param_type) + ", not a slider");
  const double lo = def.u.fs_d.valid_min;
  const double hi = def.u.fs_d.valid_max;
  // Every key is checked before the binding changes, so a track with one bad key leaves the old
  // track in place.
  for (const auto& key : track.keys()) {
    // The negated range test also rejects NaN; with valid_min 0 and valid_max 100, a key of 150
    // throws.
    if (!(key.value >= lo && key.value <= hi)) {
      throw HostError(label + " takes values from " + numberText(lo) + " to " + numberText(hi) +
                      ", not " + numberText(key.value));
    }
  }
  bindings_[static_cast<std::size_t>(index - 1)].slider = std::move(track);
}

void EffectInstance::bindPoint(int index, PointTrack track) {
  const PF_ParamDef& def = declared(index);
  const std::string label = "\"" + labelOf(def) + "\"";
  if (def.param_type != PF_Param_POINT)
    throw HostError(label + " is " + typeName(def.param_type) + ", not a point");
  for (const auto& key : track.keys()) {
    // Converts only to catch values outside the fixed-point range; the results are dropped and
    // valueAt converts again.
    pixelsToFixed(key.value.x, label + " x");
    pixelsToFixed(key.value.y, label + " y");
  }
  bindings_[static_cast<std::size_t>(index - 1)].point = std::move(track);
}

void EffectInstance::bindLayer(int index, std::shared_ptr<const Layer> layer) {
  const PF_ParamDef& def = declared(index);
  const std::string label = "\"" + labelOf(def) + "\"";
  if (def.param_type != PF_Param_LAYER)
    throw HostError(label + " is " + typeName(def.param_type) + ", not a layer");
  // A null layer is accepted; later checkouts of this parameter then return a record with no
  // pixels.
  bindings_[static_cast<std::size_t>(index - 1)].layer = std::move(layer);
}

PF_Err EffectInstance::valueAt(PF_ParamIndex index, A_long time, A_u_long scale, PF_ParamDef* out,
                               Layer::Frame* frameHeld) const {
  if (out == nullptr || scale == 0) return PF_Err_BAD_CALLBACK_PARAM;
  if (index < 0 || index >= paramCount()) return PF_Err_INVALID_INDEX;
  const std::optional<std::int64_t> frame = timeline_.frameIndexAt(time, scale);
  const std::optional<double> position = timeline_.framePosition(time, scale);

  // Reads the frame only for a record that will show it.
  auto layerFrame = [&](const std::shared_ptr<const Layer>& layer) -> const PixelWorld* {
    // Without frameHeld there is nowhere to keep the frame alive, so the record gets no pixels; a
    // null layer gives none either.
    if (frameHeld == nullptr || !layer) return nullptr;
    *frameHeld = layer->frame(*frame);
    return frameHeld->get();
  };
  if (index == 0) {
    // The own layer has no declared record, so its record is built from zeros with only the type
    // set.
    std::memset(out, 0, sizeof *out);
    out->param_type = PF_Param_LAYER;
    setLayerRecord(out->u.ld, layerFrame(ownLayer_));
    return PF_Err_NONE;
  }
  *out = params_[static_cast<std::size_t>(index - 1)];
  const Binding& binding = bindings_[static_cast<std::size_t>(index - 1)];
  switch (out->param_type) {
    case PF_Param_LAYER:
      setLayerRecord(out->u.ld, layerFrame(binding.layer));
      break;
    case PF_Param_FLOAT_SLIDER:
      // Sliders and points are sampled at the fractional framePosition, while layers read a whole
      // frame from frameIndexAt.
      out->u.fs_d.value = binding.slider.valueAt(*position);
      break;
    case PF_Param_POINT: {
      const PointValue p = binding.point.valueAt(*position);
      out->u.td.x_value = pixelsToFixed(p.x, "point x");
      out->u.td.y_value = pixelsToFixed(p.y, "point y");
      break;
    }
    default:
      return PF_Err_UNRECOGNIZED_PARAM_TYPE;
  }
  return PF_Err_NONE;
}

PF_Err EffectInstance::checkout(PF_ParamIndex index, A_long time, A_long, A_u_long scale,
                                PF_ParamDef* out) {
  try {
    Layer::Frame frame;
    const PF_Err err = valueAt(index, time, scale, out, &frame);
    if (err != PF_Err_NONE) return err;
    // Read-ahead follows only a checkout that returned pixels, and only after setTrailReadAhead
    // has set a pool.
    if (frame && readAheadPool_ != nullptr) readTrailAhead(index, time, scale);
    // The held frame stays in outstanding_ until checkin erases the entry, so the pixel pointer in
    // the record stays valid meanwhile.
    outstanding_.push_back({out, std::move(frame)});
  } catch (const std::bad_alloc&) {
    noteReadFailure(index, time, scale);
    return PF_Err_OUT_OF_MEMORY;
  } catch (...) {
    noteReadFailure(index, time, scale);
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
  ++checkouts_;
  return PF_Err_NONE;
}

void EffectInstance::noteReadFailure(PF_ParamIndex index, A_long time, A_u_long scale) noexcept {
  // When the time maps to no frame, frame 0 is recorded; layerOf supplies the layer to name in the
  // message, or null.
  noteFailure(Failure{std::current_exception(), false,
                      timeline_.frameIndexAt(time, scale).value_or(0), layerOf(index)});
}

void EffectInstance::noteFailure(const Failure& failure) noexcept {
  // The plug-in only learns the error code, and may carry on without what
  // it asked for; the host reports why once the plug-in returns.
  if (!failure_.thrown) failure_ = failure;
}

void EffectInstance::setTrailReadAhead(WorkerPool* pool, std::size_t depth) {
  readAheadPool_ = pool;
  readAheadDepth_ = depth;
}

void EffectInstance::readTrailAhead(PF_ParamIndex index, A_long time, A_u_long scale) const {
  const std::optional<std::int64_t> frame = timeline_.frameIndexAt(time, scale);
  // Only a frame before the one being rendered counts as a trail; with frame 10 and depth 3 the
  // layer reads frames 9, 8 and 7 ahead on the pool.
  if (!frame || *frame >= renderingFrame_) return;  // in-order renders fetch no trail
  const Layer* layer = layerOf(index);
  for (std::size_t d = 1; layer != nullptr && d <= readAheadDepth_; ++d) {
    layer->readAhead(*frame - static_cast<std::int64_t>(d), *readAheadPool_);
  }
}

PF_Err EffectInstance::checkin(PF_ParamDef* def) {
  const auto it = std::find_if(outstanding_.begin(), outstanding_.end(),
                               [def](const Checkout& c) { return c.record == def; });
  // Only a record whose checkout is still out is accepted, so checking the same record in twice
  // fails the second time.
  if (def == nullptr || it == outstanding_.end()) return PF_Err_BAD_CALLBACK_PARAM;
  outstanding_.erase(it);
  return PF_Err_NONE;
}

const Layer* EffectInstance::layerOf(PF_ParamIndex index) const {
  if (index == 0) return ownLayer_.get();
  if (index < 0 || index >= paramCount()) return nullptr;
  // Non-layer parameters have a null layer binding, so they yield nullptr like an unbound layer.
  return bindings_[static_cast<std::size_t>(index - 1)].layer.get();
}

std::optional<std::string> EffectInstance::takeFailure() {
  if (!failure_.thrown) return std::nullopt;
  const Failure failure = std::exchange(failure_, Failure{});
  if (failure.addingParam)
    return failureText(failure.thrown, "adding parameter " + std::to_string(failure.index));
  // failure.index holds a frame index here; timeline_.numberOf turns it into the number shown in
  // the message.
  std::string where = "reading frame " + std::to_string(timeline_.numberOf(failure.index));
  if (failure.layer != nullptr) where += " of " + failure.layer->name();
  return failureText(failure.thrown, where + " for the plug-in");
}

void setLayerRecord(PF_LayerDef& ld, const PixelWorld* frame) {
  // The default setting belongs to the declaration and survives; every other field is cleared so
  // nothing from an earlier frame remains.
  const A_long dephault = ld.dephault;
  std::memset(&ld, 0, sizeof ld);
  ld.dephault = dephault;
  if (frame == nullptr) return;
  // The plug-in reads checked-out layers only; the record type has no const.
  ld.data = reinterpret_cast<PF_PixelPtr>(const_cast<std::uint8_t*>(frame->data()));
  ld.rowbytes = frame->rowBytes();
  ld.width = frame->width();
  ld.height = frame->height();
  ld.extent_hint = PF_Rect{0, 0, frame->width(), frame->height()};
}

PF_Fixed pixelsToFixed(double pixels, const std::string& what) {
  // Rounds to the nearest 16.16 value: 1.5 pixels gives 98304, while 40000 pixels gives
  // 2621440000, above the PF_Fixed maximum, so it throws.
  const double fixed = std::nearbyint(pixels * 65536.0);
  // The negated test also rejects NaN and infinities.
  if (!(fixed >= std::numeric_limits<PF_Fixed>::min() &&
        fixed <= std::numeric_limits<PF_Fixed>::max())) {
    throw HostError(what + " " + numberText(pixels) +
                    " is outside the -32768..32767 pixels a point can hold");
  }
  return static_cast<PF_Fixed>(fixed);
}

}  // namespace drelix::host
