/*
 * Routes each host command to its handler through a fixed table and keeps every exception inside
 * the plug-in, turning it into a host error code.
 */
#include <cstdint>
#include <new>

#include "HostSdk/SuiteHandler.h"
#include "TamsorDrelixLite/Plugin.h"

namespace {

using CommandHandler = PF_Err (*)(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*);

struct CommandRoute {
  uint32_t command;
  CommandHandler handler;
};

constexpr CommandRoute kRoutes[] = {
    {PF_Cmd_ABOUT, About},
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup},
    {PF_Cmd_PARAMS_SETUP, ParamsSetup},
    {PF_Cmd_RENDER, Render},
};

CommandHandler HandlerFor(PF_Cmd cmd) {
  // Compared unsigned, so negative selectors fall among the unknown ones.
  const uint32_t command = static_cast<uint32_t>(cmd);
  // A linear search of four entries, where the first match wins.
  for (const CommandRoute& route : kRoutes) {
    if (route.command == command) return route.handler;
  }
  return nullptr;
}

}  // namespace

extern "C" PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                 PF_ParamDef* params[], PF_LayerDef* output) {
  const CommandHandler handler = HandlerFor(cmd);
  // Commands with no route are acknowledged as done rather than refused.
  if (handler == nullptr) return PF_Err_NONE;

  // No exception may unwind into the host.
  try {
    return handler(in_data, out_data, params, output);
  } catch (const AEGP_SuiteException& e) {
    // Suite failures carry the host's own error code back out.
    return e.err();
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  } catch (...) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}
