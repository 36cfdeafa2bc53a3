// An effect host driven by a fuzz script: it builds the records of each
// command (times, application id, callbacks, suites, parameters and worlds)
// from the script, answers every callback and suite call from the script as
// well (success, an error, a missing function, a suite that says yes and
// hands out nothing, layers of other sizes or without pixels), and checks
// what a host can check of its plug-in: each checked-out parameter is
// checked in once, each acquired suite released once, and every world the
// plug-in hands back is one the host gave it.
//
// Worlds and parameter records live in buffers of exactly their claimed size,
// so a read past a claim is an error AddressSanitizer reports.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExactHostFrame.h"
#include "HostSdk/HostSdk.h"
#include "ScriptReader.h"

namespace drelix::fuzz {

class ScriptedEffectHost {
 public:
  explicit ScriptedEffectHost(ScriptReader& script);
  ~ScriptedEffectHost();
  ScriptedEffectHost(const ScriptedEffectHost&) = delete;
  ScriptedEffectHost& operator=(const ScriptedEffectHost&) = delete;

  // The records of the next command: rebuilt from the script each time.
  // Null pointers stand for records the host does not pass.
  struct Command {
    PF_InData* in_data = nullptr;
    PF_OutData* out_data = nullptr;
    PF_ParamDef** params = nullptr;
    PF_LayerDef* output = nullptr;
  };
  Command NextCommand();

  // Aborts unless every checkout was checked in and every suite released.
  void CheckBalanced() const;

  // Host memory blocks made through the memory suite and not yet freed.
  std::vector<AEGP_MemHandle> LiveBlocks() const;

  static ScriptedEffectHost& Current();

  // ---- callbacks, answered for the current host ----
  static PF_Err CheckoutParam(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_ParamDef*);
  static PF_Err CheckinParam(PF_ProgPtr, PF_ParamDef*);
  static PF_Err AddParam(PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr);
  static A_long Sprintf(A_char* buffer, const A_char* format, ...);
  static A_char* Strcpy(A_char* dest, const A_char* src);
  static SPErr AcquireSuite(const char* name, int32_t version, const void** suite);
  static SPErr ReleaseSuite(const char* name, int32_t version);
  static SPBoolean IsEqual(const char* a, const char* b);
  static A_Err RegisterWithAEGP(AEGP_GlobalRefcon, const A_char*, AEGP_PluginID*);
  static PF_Err ClearSupportedPixelFormats(PF_ProgPtr);
  static PF_Err AddSupportedPixelFormat(PF_ProgPtr, PF_PixelFormat);
  static PF_Err CopyWorld(PF_ProgPtr, PF_EffectWorld*, PF_EffectWorld*, PF_Rect*, PF_Rect*);
  static A_Err NewMemHandle(AEGP_PluginID, const A_char*, AEGP_MemSize, AEGP_MemFlag,
                            AEGP_MemHandle*);
  static A_Err FreeMemHandle(AEGP_MemHandle);
  static A_Err LockMemHandle(AEGP_MemHandle, void**);
  static A_Err UnlockMemHandle(AEGP_MemHandle);
  static A_Err GetMemHandleSize(AEGP_MemHandle, AEGP_MemSize*);

 private:
  // The buffer behind a world the host made; the world record itself lives
  // where the host put it (a parameter record or the output record).
  struct MemBlock {
    std::unique_ptr<std::uint8_t[]> bytes;
    AEGP_MemSize size = 0;
    int locks = 0;
  };
  std::unique_ptr<ExactHostFrame> FillWorld(PF_LayerDef* world, A_long width, A_long height);
  A_long ScriptedWorldSide();
  PF_Err ScriptedError();
  const ExactHostFrame* PixelsOf(const PF_LayerDef* world) const;
  MemBlock& BlockOf(AEGP_MemHandle handle);

  ScriptReader& script_;

  // Records of the current command; replaced by the next one.
  std::unique_ptr<PF_InData> inData_;
  std::unique_ptr<PF_OutData> outData_;
  std::unique_ptr<PF_ParamDef[]> paramRecords_;
  std::unique_ptr<PF_ParamDef*[]> params_;
  std::unique_ptr<PF_LayerDef> output_;
  std::map<const PF_LayerDef*, std::unique_ptr<ExactHostFrame>> worlds_;
  std::unique_ptr<PF_UtilCallbacks> utils_;
  std::unique_ptr<SPBasicSuite> basic_;
  AEGP_UtilitySuite11 utilitySuite_{};
  PF_PixelFormatSuite1 pixelFormatSuite_{};
  PF_WorldTransformSuite1 worldTransformSuite_{};
  AEGP_MemorySuite1 memorySuite_{};

  // Layers checked out from the host, until checked in.
  std::map<const PF_ParamDef*, std::unique_ptr<ExactHostFrame>> checkedOut_;
  std::map<std::string, int> suiteBalance_;
  std::map<AEGP_MemHandle, std::unique_ptr<MemBlock>> blocks_;
};

}  // namespace drelix::fuzz
