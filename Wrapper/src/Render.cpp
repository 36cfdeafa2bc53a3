#include <cerrno>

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

// The host's error for a call the engine refused, from the reason the engine
// left in errno. Read at once: any later call may change errno.
PF_Err EngineRefusal(int reason) {
  return reason == ENOMEM ? PF_Err_OUT_OF_MEMORY : PF_Err_INTERNAL_STRUCT_DAMAGED;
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
  const int parametersResult = Filter_SetParameters(
      storedWidth, storedHeight, storedRowBytes,
      drelix::SliderToFloat(params[INTENSITY_SLIDER]->u.fs_d.value),
      drelix::SliderToFloat(params[ZOOM_SLIDER]->u.fs_d.value), static_cast<float>(center.x_value),
      static_cast<float>(center.y_value));
  const int parametersRefusal = parametersResult == 0 ? 0 : errno;

  // A zero time step has no frame numbers, so such a frame is copied.
  drelix::FrameNumbers frames{};
  const bool haveFrames = drelix::ComputeFrameNumbers(in_data->current_time, in_data->total_time,
                                                      in_data->time_step, &frames);
  if (haveFrames && output->width == storedWidth && output->height == storedHeight) {
    // A refused call writes no output: the frame must not pass for rendered.
    if (parametersResult != 0) return EngineRefusal(parametersRefusal);
    sourceFetchOutOfMemory = 0;
    if (Filter_ProcessFrame(input->data, output->data, input->rowbytes, output->rowbytes,
                            output->width, output->height, GetSourceFrame, ReleaseSourceFrame,
                            GetFrameParameters, in_data, frames.currentFrame,
                            frames.frameCount) != 0) {
      return EngineRefusal(errno);
    }
    return sourceFetchOutOfMemory != 0 ? PF_Err_OUT_OF_MEMORY : PF_Err_NONE;
  }

  const PF_WorldTransformSuite1* transform = suites.WorldTransformSuite1();
  if (transform->copy == nullptr) return PF_Err_INVALID_CALLBACK;
  return transform->copy(in_data->effect_ref, input, output, nullptr, nullptr);
}
