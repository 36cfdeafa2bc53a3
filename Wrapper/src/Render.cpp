#include "HostSdk/SuiteHandler.h"
#include "TamsorDrelixLite/HostTime.h"
#include "TamsorDrelixLite/SliderConversion.h"
#include "TamsorDrelixLite/Plugin.h"
#include "TamsorDrelixLiteLib.h"

namespace {

bool HasRenderRecords(PF_ParamDef* params[], PF_LayerDef* output) {
  if (params == nullptr || output == nullptr) return false;
  for (int index = INPUT_LAYER; index < NUM_PARAMS; ++index) {
    if (params[index] == nullptr) return false;
  }
  return true;
}

}  // namespace

extern "C" PF_Err Render(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[],
                         PF_LayerDef* output) {
  if (in_data == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  // Built first: without a basic suite the render stops before touching anything.
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  if (!HasRenderRecords(params, output)) return PF_Err_INTERNAL_STRUCT_DAMAGED;

  PF_LayerDef* input = &params[INPUT_LAYER]->u.ld;
  storedWidth = input->width;
  storedHeight = input->height;
  storedRowBytes = input->rowbytes;

  // The centre travels as its 16.16 integer converted to float, not in pixels.
  const PF_PointDef& center = params[ZOOM_CENTER]->u.td;
  Filter_SetParameters(storedWidth, storedHeight, storedRowBytes,
                       drelix::SliderToFloat(params[INTENSITY_SLIDER]->u.fs_d.value),
                       drelix::SliderToFloat(params[ZOOM_SLIDER]->u.fs_d.value),
                       static_cast<float>(center.x_value), static_cast<float>(center.y_value));

  // A zero time step has no frame numbers, so such a frame is copied.
  drelix::FrameNumbers frames{};
  const bool haveFrames = drelix::ComputeFrameNumbers(in_data->current_time, in_data->total_time,
                                                      in_data->time_step, &frames);
  if (haveFrames && output->width == storedWidth && output->height == storedHeight) {
    Filter_ProcessFrame(input->data, output->data, input->rowbytes, output->rowbytes,
                        output->width, output->height, GetSourceFrame, ReleaseSourceFrame,
                        GetFrameParameters, in_data, frames.currentFrame, frames.frameCount);
    return PF_Err_NONE;
  }

  const PF_WorldTransformSuite1* transform = suites.WorldTransformSuite1();
  if (transform->copy == nullptr) return PF_Err_INVALID_CALLBACK;
  return transform->copy(in_data->effect_ref, input, output, nullptr, nullptr);
}
