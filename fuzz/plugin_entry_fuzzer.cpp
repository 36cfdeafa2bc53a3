// Drives the plug-in's EntryPointFunc with any command selector and the
// records of a scripted host (missing records, callbacks and suites, failing
// callbacks, zero and extreme times, layers and output worlds of other sizes
// or without pixels), over the real engine; between commands it also calls
// the memory-handle helpers. Every command must come back with a PF_Err and
// leave no parameter checked out and no suite acquired.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "EngineState.h"
#include "HostileValues.h"
#include "ScriptReader.h"
#include "ScriptedEffectHost.h"
#include "TamsorDrelixLite/Plugin.h"

namespace {

using drelix::fuzz::ScriptedEffectHost;
using drelix::fuzz::ScriptReader;

constexpr int kMaxCommands = 24;

PF_Cmd ScriptedSelector(ScriptReader& in) {
  static const PF_Cmd kSelectors[] = {
      PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP, PF_Cmd_RENDER, PF_Cmd_RENDER,
      PF_Cmd_RENDER, PF_Cmd_GLOBAL_SETDOWN, PF_Cmd_SEQUENCE_SETUP, PF_Cmd_FRAME_SETUP,
      PF_Cmd_FRAME_SETDOWN, PF_Cmd_NUM_CMDS, -1, INT32_MIN, INT32_MAX};
  return in.Flag() ? in.From(kSelectors) : drelix::fuzz::HostileInt(in);
}

void RunCommand(ScriptReader& in, ScriptedEffectHost& host) {
  const PF_Cmd selector = ScriptedSelector(in);
  const ScriptedEffectHost::Command command = host.NextCommand();
  EntryPointFunc(selector, command.in_data, command.out_data, command.params, command.output);
  host.CheckBalanced();
}

void RunMemoryHelper(ScriptReader& in, ScriptedEffectHost& host,
                     std::vector<AEGP_MemHandle>& held) {
  const ScriptedEffectHost::Command command = host.NextCommand();
  try {
    if (held.empty() || in.Flag()) {
      static const AEGP_MemSize kSizes[] = {0, 1, 16, 4096, 1u << 20, (1u << 20) + 1, 0xFFFFFFFFu};
      AEGP_MemHandle handle = nullptr;
      const bool withHandle = in.Pick(8) != 0;
      void* address =
          AllocateLockedHandle(in.From(kSizes), command.in_data, withHandle ? &handle : nullptr);
      if (address != nullptr) {
        if (!withHandle || handle == nullptr) std::abort();
        held.push_back(handle);
      }
    } else {
      const std::size_t which = in.Pick(held.size() + 1);
      // One past the held blocks: the null handle.
      const AEGP_MemHandle handle = which < held.size() ? held[which] : nullptr;
      FreeLockedHandle(command.in_data, handle);
      if (which < held.size()) held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
    }
  } catch (const AEGP_SuiteException&) {
    // the helpers' refusal without a memory suite
  }
  host.CheckBalanced();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  ScriptReader in(data, size);

  // The plug-in and the engine keep process-wide state: every input starts
  // from a fresh load of both.
  drelix::Engine().ResetToLoaded();
  pluginId = 0;
  storedWidth = storedHeight = storedRowBytes = 0;
  {
    ScriptedEffectHost host(in);
    std::vector<AEGP_MemHandle> held;
    for (int call = 0; call < kMaxCommands && !in.Empty(); ++call) {
      if (in.Pick(8) == 0) {
        RunMemoryHelper(in, host, held);
      } else {
        RunCommand(in, host);
      }
    }
  }
  drelix::Engine().ResetToLoaded();
  return 0;
}
