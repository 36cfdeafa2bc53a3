/*
 * Declares the effect's four parameters to the host in the order of kDeclarations. Each
 * declaration is built in a zeroed record: the label goes in through the host's strcpy, the
 * declaration's describe function fills the type-specific fields, and its index becomes the
 * record's id before add_param. The first error from add_param is returned, and num_params is then
 * left unset.
 */
#include <cstring>

#include "TamsorDrelixLite/Plugin.h"

namespace {

// The slider default is the float nearest 0.8 held as a double, so the
// value and its single-precision default agree exactly.
constexpr float kIntensityDefault = 0.8f;
constexpr float kCurveTolerance = 0.05f;

void SetLabel(PF_InData* in_data, PF_ParamDef* def, const char* label) {
  in_data->utils->ansi.strcpy(def->name, label);
}

void DescribeSourceLayer(PF_ParamDef* def) {
  def->param_type = PF_Param_LAYER;
  // The layer defaults to the one the effect is applied to.
  def->u.ld.dephault = PF_LayerDefault_MYSELF;
}

void DescribeUnitSlider(PF_ParamDef* def, float dephault) {
  def->param_type = PF_Param_FLOAT_SLIDER;
  PF_FloatSliderDef& slider = def->u.fs_d;
  slider.valid_min = 0.0f;
  slider.valid_max = 1.0f;
  slider.slider_min = 0.0f;
  slider.slider_max = 1.0f;
  slider.value = static_cast<double>(dephault);
  slider.dephault = static_cast<float>(slider.value);
  slider.precision = 1;
  slider.display_flags = 0;
  slider.fs_flags = 0;
  slider.curve_tolerance = kCurveTolerance;
}

void DescribeZoomCenter(PF_ParamDef* def) {
  def->param_type = PF_Param_POINT;
  PF_PointDef& point = def->u.td;
  point.x_dephault = 0;
  point.y_dephault = 0;
  point.x_value = point.x_dephault;
  point.y_value = point.y_dephault;
  point.restrict_bounds = 1;
}

struct ParamDeclaration {
  PF_ParamIndex index;
  const char* label;
  void (*describe)(PF_ParamDef*);
};

// Capture-free lambdas convert to the plain function pointer that describe requires. The order of
// this table is the order of the add_param calls.
constexpr ParamDeclaration kDeclarations[] = {
    {SOURCE_LAYER, "Source layer", DescribeSourceLayer},
    {INTENSITY_SLIDER, "Drelix intensity",
     [](PF_ParamDef* def) { DescribeUnitSlider(def, kIntensityDefault); }},
    {ZOOM_SLIDER, "Zoom Intensity", [](PF_ParamDef* def) { DescribeUnitSlider(def, 0.0f); }},
    {ZOOM_CENTER, "Zoom Center", DescribeZoomCenter},
};

}  // namespace

extern "C" PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                              PF_LayerDef*) {
  if (in_data == nullptr || out_data == nullptr || in_data->utils == nullptr ||
      in_data->utils->ansi.strcpy == nullptr || in_data->inter.add_param == nullptr) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }

  // One record serves every declaration: the host copies it during add_param.
  PF_ParamDef def;
  for (const ParamDeclaration& declaration : kDeclarations) {
    // Zeroing the record each time keeps one declaration's union fields from reaching the next.
    std::memset(&def, 0, sizeof def);
    SetLabel(in_data, &def, declaration.label);
    declaration.describe(&def);
    def.uu.id = declaration.index;
    // An index of -1 asks the host to append the parameter after those already added.
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    if (err != PF_Err_NONE) return err;
  }
  out_data->num_params = NUM_PARAMS;
  return PF_Err_NONE;
}
