/*
 * Supplies the three callbacks that Render hands to Filter_ProcessFrame, each given the PF_InData
 * as userData. GetSourceFrame checks out the source layer at a frame offset and returns a heap
 * PF_ParamDef as the handle. That handle must go back through ReleaseSourceFrame, which checks it
 * in and deletes it. GetFrameParameters checks out the zoom centre and both sliders in turn and
 * checks each one straight back in. An allocation failure is noted in sourceFetchOutOfMemory,
 * which Render clears before processing and reads afterwards.
 */
#include <cstring>
#include <new>

#include "TamsorDrelixLite/HostTime.h"
#include "TamsorDrelixLite/Plugin.h"
#include "TamsorDrelixLite/SliderConversion.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = -1;

bool CanCheckOut(const PF_InData* in_data) {
  return in_data != nullptr && in_data->inter.checkout_param != nullptr &&
         in_data->inter.checkin_param != nullptr;
}

PF_Err CheckOutAt(PF_InData* in_data, PF_ParamIndex index, int frameOffset, PF_ParamDef* record) {
  // Host time is current_time plus frameOffset time steps: with current time 300, step 100 and
  // offset -2, the checkout asks for time 100.
  const A_long t = drelix::CheckoutTime(frameOffset, in_data->time_step, in_data->current_time);
  return in_data->inter.checkout_param(in_data->effect_ref, index, t, in_data->time_step,
                                       in_data->time_scale, record);
}

void Clear(PF_ParamDef* record) { std::memset(record, 0, sizeof *record); }

}  // namespace

extern "C" int GetSourceFrame(void* userData, int frameOffset, int* width, int* height,
                              int* rowBytes, void** pixels, void** frameHandle) {
  // The handle is nulled before any other check, so on every failure path the caller sees no
  // handle to release.
  if (frameHandle == nullptr) return kFailure;
  *frameHandle = nullptr;
  if (width == nullptr || height == nullptr || rowBytes == nullptr || pixels == nullptr) {
    return kFailure;
  }
  auto* in_data = static_cast<PF_InData*>(userData);
  if (!CanCheckOut(in_data)) return kFailure;

  // The record outlives this call: it holds the checkout until ReleaseSourceFrame.
  auto* record = new (std::nothrow) PF_ParamDef;
  if (record == nullptr) {
    // Render turns this flag into PF_Err_OUT_OF_MEMORY once Filter_ProcessFrame returns.
    sourceFetchOutOfMemory = 1;
    return kFailure;
  }
  *frameHandle = record;
  Clear(record);

  if (CheckOutAt(in_data, SOURCE_LAYER, frameOffset, record) != PF_Err_NONE) {
    // The engine releases nothing after a failure, so the record dies here.
    delete record;
    *frameHandle = nullptr;
    return kFailure;
  }

  const PF_LayerDef& layer = record->u.ld;
  if (layer.data != nullptr) {
    *width = layer.width;
    *height = layer.height;
    *pixels = layer.data;
    *rowBytes = layer.rowbytes;
  } else {
    // A layer without pixels at that time is no failure.
    *width = 0;
    *height = 0;
    *pixels = nullptr;
  }
  // An empty layer still holds a checkout, so its handle must be released just as a full one is.
  return kSuccess;
}

extern "C" int ReleaseSourceFrame(void* userData, void* frameHandle) {
  auto* in_data = static_cast<PF_InData*>(userData);
  auto* record = static_cast<PF_ParamDef*>(frameHandle);
  if (record == nullptr) return kFailure;
  // With no check-in callback the record is still deleted, and the call reports failure.
  PF_Err err = PF_Err_INVALID_CALLBACK;
  if (CanCheckOut(in_data)) err = in_data->inter.checkin_param(in_data->effect_ref, record);
  delete record;
  return err == PF_Err_NONE ? kSuccess : kFailure;
}

extern "C" int GetFrameParameters(void* userData, int frameOffset, float* intensity,
                                  float* zoomIntensity, float* centerXFixed, float* centerYFixed) {
  auto* in_data = static_cast<PF_InData*>(userData);
  float centerX = 0.0f;
  float centerY = 0.0f;
  float intensityValue = 0.0f;
  float zoomValue = 0.0f;
  bool failed = !CanCheckOut(in_data);

  // Fixed order: a failed checkout ends the chain, a failed check-in does not.
  PF_ParamDef record;
  bool checkedOut = false;
  if (!failed) {
    Clear(&record);
    checkedOut = CheckOutAt(in_data, ZOOM_CENTER, frameOffset, &record) == PF_Err_NONE;
    if (checkedOut) {
      // The raw fixed-point values are passed on as floats, the same form in which Render gives
      // them to Filter_SetParameters.
      centerX = static_cast<float>(record.u.td.x_value);
      centerY = static_cast<float>(record.u.td.y_value);
      failed |= in_data->inter.checkin_param(in_data->effect_ref, &record) != PF_Err_NONE;
    } else {
      failed = true;
    }
  }
  const PF_ParamIndex sliders[] = {INTENSITY_SLIDER, ZOOM_SLIDER};
  float* sliderValues[] = {&intensityValue, &zoomValue};
  // A failed checkout of the centre or of the intensity slider skips every later checkout, and
  // those outputs stay 0.
  for (int i = 0; i < 2 && checkedOut; ++i) {
    Clear(&record);
    checkedOut = CheckOutAt(in_data, sliders[i], frameOffset, &record) == PF_Err_NONE;
    if (checkedOut) {
      *sliderValues[i] = drelix::SliderToFloat(record.u.fs_d.value);
      failed |= in_data->inter.checkin_param(in_data->effect_ref, &record) != PF_Err_NONE;
    } else {
      failed = true;
    }
  }

  // Each output is written exactly once, whatever the host answered.
  if (intensity != nullptr) *intensity = intensityValue;
  if (zoomIntensity != nullptr) *zoomIntensity = zoomValue;
  if (centerXFixed != nullptr) *centerXFixed = centerX;
  if (centerYFixed != nullptr) *centerYFixed = centerY;
  return failed ? kFailure : kSuccess;
}
