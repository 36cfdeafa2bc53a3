// A small effect plug-in for testing the host: its behaviour is picked at
// build time by FAKE_VARIANT, so each misbehaviour the host must catch has a
// file of its own.
//   0 well-behaved: copies its input through the world transform suite
//   1 kind 'AEGP' instead of an effect
//   2 registration names an entry point the file does not export
//   3 lets an exception escape from render
//   4 leaves a parameter checked out after render
//   5 writes past the pixels of the output's first row
//   6 fails render with error 42 and a message
//   7 runs out of memory rendering frame 2 (the third), as the engine
//     refuses a trail it cannot hold
//   8 waits, before rendering frame 2, until its standard input closes: a
//     test sends a signal while the render is known to be in progress
//   9 ignores add_param's error and reports its parameter as declared

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "HostSdk/HostSdk.h"

#ifndef FAKE_VARIANT
#define FAKE_VARIANT 0
#endif

#if FAKE_VARIANT == 1
#define FAKE_KIND_BYTES 'P', 'G', 'E', 'A'
#else
#define FAKE_KIND_BYTES 'T', 'K', 'F', 'e'
#endif

#if FAKE_VARIANT == 2
#define FAKE_ENTRY_BYTES 'N', 'o', 'S', 'u', 'c', 'h', 'M', 'a', 'i', 'n', 0, 0
#else
#define FAKE_ENTRY_BYTES 'F', 'a', 'k', 'e', 'M', 'a', 'i', 'n', 0, 0, 0, 0
#endif

// Header, then 'kind' and 'wx86' properties, little-endian.
// clang-format off
extern "C" __attribute__((section("PIPL"), used, visibility("default")))
const unsigned char kFakePipl[] = {
    1, 0, 0, 0, 0, 0, 2, 0, 0, 0,
    'M', 'I', 'B', '8', 'd', 'n', 'i', 'k', 0, 0, 0, 0, 4, 0, 0, 0, FAKE_KIND_BYTES,
    'M', 'I', 'B', '8', '6', '8', 'x', 'w', 0, 0, 0, 0, 12, 0, 0, 0, FAKE_ENTRY_BYTES,
};
// clang-format on

namespace {

PF_Err render(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output) {
  switch (FAKE_VARIANT) {
    case 3:
      throw std::runtime_error("fake failure");
    case 4: {
      static PF_ParamDef kept;
      std::memset(&kept, 0, sizeof kept);
      return in->inter.checkout_param(in->effect_ref, 1, in->current_time, in->time_step,
                                      in->time_scale, &kept);
    }
    case 5:
      reinterpret_cast<unsigned char*>(output->data)[output->width * 4] = 0;
      return PF_Err_NONE;
    case 6:
      out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
      std::strcpy(out->return_msg, "fake render refused");
      return 42;
    case 7:
      if (in->current_time / in->time_step == 2) return PF_Err_OUT_OF_MEMORY;
      break;
    case 8:
      if (in->current_time / in->time_step == 2) {
        // Says that frame 2 has begun, so a test's signal lands inside it.
        const int marker = open("fake-plugin-waiting", O_CREAT | O_WRONLY, 0644);
        if (marker >= 0) close(marker);
        char byte = 0;
        while (read(STDIN_FILENO, &byte, 1) > 0) {
        }
      }
      break;
    default:
      break;
  }
  const void* suite = nullptr;
  if (in->pica_basicP->AcquireSuite(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1,
                                    &suite) != kSPNoError) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const PF_Err err = static_cast<const PF_WorldTransformSuite1*>(suite)->copy(
      in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
  in->pica_basicP->ReleaseSuite(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
  return err;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PF_Err FakeMain(PF_Cmd cmd, PF_InData* in,
                                                                  PF_OutData* out,
                                                                  PF_ParamDef* params[],
                                                                  PF_LayerDef* output) {
  switch (cmd) {
    case PF_Cmd_ABOUT:
      in->utils->ansi.sprintf(out->return_msg, "Fake effect %d", FAKE_VARIANT);
      return PF_Err_NONE;
    case PF_Cmd_GLOBAL_SETUP:
      out->my_version = PF_VERSION(1, 2, 0, PF_Stage_DEVELOP, 3);
      return PF_Err_NONE;
    case PF_Cmd_PARAMS_SETUP: {
      PF_ParamDef def;
      std::memset(&def, 0, sizeof def);
      def.param_type = PF_Param_FLOAT_SLIDER;
      std::strcpy(def.name, "Gain");
      def.u.fs_d.valid_max = 2;
      def.u.fs_d.value = 1;
      def.uu.id = 1;
      const PF_Err err = in->inter.add_param(in->effect_ref, -1, &def);
      out->num_params = 2;
      return FAKE_VARIANT == 9 ? PF_Err_NONE : err;
    }
    case PF_Cmd_RENDER:
      return render(in, out, params, output);
    default:
      return PF_Err_NONE;
  }
}
