/*
 * Acts as an effect host for a fuzzer. Every record, callback answer and suite lookup draws bytes
 * from one ScriptReader, so the script decides each success, error and missing piece. One host is
 * current at a time, and the static callbacks reach it through Current(). NextCommand builds the
 * records and worlds of one command, the callbacks check what the plug-in does with them, and
 * CheckBalanced aborts unless every checkout was checked in and every counted suite released. Each
 * misuse the host detects ends the process through abort.
 */
#include "ScriptedEffectHost.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HostileValues.h"

namespace drelix::fuzz {

namespace {

// The host the static callbacks answer for: the constructor sets it and the destructor clears it.
ScriptedEffectHost* current = nullptr;

constexpr A_long kMaxWorldSide = 64;
// The effect's parameters as it declares them, the input layer first: 1 the
// source layer, 2 and 3 float sliders, 4 a point.
constexpr int kParamCount = 5;

// Aborting turns each detected misuse into a crash the fuzzer records.
[[noreturn]] void Fail() { std::abort(); }

// Non-null, so a plug-in that tests a failed checkout's layer only for null goes on to use this
// pointer rather than skip it.
void* const kPoison = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x10));

// Host worlds address row r at r * rowbytes, so their strides are kept to
// whole pixels; the engine's own truncating addressing agrees with that.
std::int32_t WholePixelRowBytes(ScriptReader& in, std::int32_t width) {
  const std::int32_t rowBytes = ScriptedRowBytes(in, width);
  // Rounds toward zero to a multiple of 4 in either direction: 70 gives 68 and -70 gives -68.
  return rowBytes >= 0 ? rowBytes / 4 * 4 : -(-rowBytes / 4 * 4);
}

std::string SuiteKey(const char* name, int32_t version) {
  // Acquisitions and releases are counted under this key, the name, a space and the version. A
  // null name is keyed as "(null)" and is not dereferenced.
  return std::string(name != nullptr ? name : "(null)") + " " + std::to_string(version);
}

}  // namespace

ScriptedEffectHost::ScriptedEffectHost(ScriptReader& script) : script_(script) {
  // A second live host would take over the callbacks of the first.
  if (current != nullptr) Fail();
  current = this;
}

ScriptedEffectHost::~ScriptedEffectHost() { current = nullptr; }

ScriptedEffectHost& ScriptedEffectHost::Current() {
  // A callback reached when no host is alive aborts here.
  if (current == nullptr) Fail();
  return *current;
}

std::vector<AEGP_MemHandle> ScriptedEffectHost::LiveBlocks() const {
  std::vector<AEGP_MemHandle> handles;
  for (const auto& block : blocks_) handles.push_back(block.first);
  return handles;
}

void ScriptedEffectHost::CheckBalanced() const {
  if (!checkedOut_.empty()) Fail();
  // Suites are counted only while ReleaseSuite was present, so a positive count is an acquisition
  // never released.
  for (const auto& suite : suiteBalance_) {
    if (suite.second != 0) Fail();
  }
}

// ---- worlds ---------------------------------------------------------------

A_long ScriptedEffectHost::ScriptedWorldSide() {
  const std::uint8_t choice = script_.Byte();
  // Bytes below 200 give an ordinary side from 0 to 64: 130 gives 0 and 199 gives 4. The rest pick
  // a hostile side: 201 picks index 3, INT_MAX.
  if (choice < 200) return choice % (kMaxWorldSide + 1);
  static const A_long kHostile[] = {-1, -64, INT_MIN, INT_MAX, 1 << 30, 65536};
  return kHostile[choice % (sizeof kHostile / sizeof kHostile[0])];
}

std::unique_ptr<ExactHostFrame> ScriptedEffectHost::FillWorld(PF_LayerDef* world, A_long width,
                                                              A_long height) {
  // A side larger than the host can allocate here only comes with nothing in
  // the other, so the claim stays exact.
  if ((width > kMaxWorldSide + 8 || height > kMaxWorldSide + 8) && width > 0 && height > 0) {
    // For example, 100 by 10 becomes 100 by 0, so the frame allocates no byte while the record
    // still claims the large side.
    if (width > kMaxWorldSide + 8) height = 0;
    else width = 0;
  }
  // The script is read in this order: the stride, the fill seed, then whether the record shows its
  // pixels.
  auto pixels = std::make_unique<ExactHostFrame>(width, height, WholePixelRowBytes(script_, width));
  pixels->Fill(script_.Byte());
  std::memset(world, 0, sizeof *world);
  world->width = width;
  world->height = height;
  world->rowbytes = pixels->RowBytes();
  // One world in eight is handed over with a null data pointer.
  world->data = script_.Pick(8) == 0 ? nullptr : reinterpret_cast<PF_PixelPtr>(pixels->Pixels());
  return pixels;
}

const ExactHostFrame* ScriptedEffectHost::PixelsOf(const PF_LayerDef* world) const {
  const auto found = worlds_.find(world);
  // Only worlds made for the current command are found; any other record yields null.
  return found == worlds_.end() ? nullptr : found->second.get();
}

PF_Err ScriptedEffectHost::ScriptedError() {
  static const PF_Err kErrors[] = {PF_Err_INTERNAL_STRUCT_DAMAGED, PF_Err_INVALID_INDEX,
                                   PF_Err_BAD_CALLBACK_PARAM, PF_Err_OUT_OF_MEMORY, -1,
                                   INT_MIN, 1};
  // One byte picks the code. The table also holds values that are not named errors: -1, INT_MIN
  // and 1.
  return script_.From(kErrors);
}

// ---- the records of one command -------------------------------------------

ScriptedEffectHost::Command ScriptedEffectHost::NextCommand() {
  // The records are about to be replaced, so a layer still checked out from the previous command
  // aborts here.
  if (!checkedOut_.empty()) Fail();
  // This is cleared before the old records are freed. A new record placed at an old address is
  // then not mistaken for a world of the previous command.
  worlds_.clear();

  // Most commands come whole; the rest lose records, callbacks or suites.
  const std::uint8_t missing = script_.Byte() < 160 ? 0 : script_.Byte();
  const auto has = [missing](int bit) { return (missing & (1 << bit)) == 0; };

  utils_ = std::make_unique<PF_UtilCallbacks>();
  utils_->ansi.sprintf = has(0) ? Sprintf : nullptr;
  utils_->ansi.strcpy = has(1) ? Strcpy : nullptr;
  basic_ = std::make_unique<SPBasicSuite>();
  basic_->AcquireSuite = AcquireSuite;
  basic_->ReleaseSuite = has(2) ? ReleaseSuite : nullptr;
  basic_->IsEqual = IsEqual;

  // The same scheme with a threshold of 192 applies to suite functions. Bits 0 to 3 remove
  // registration, the two pixel-format functions and world copying, and the memory suite stays
  // whole.
  const std::uint8_t absentFunctions = script_.Byte() < 192 ? 0 : script_.Byte();
  const auto present = [absentFunctions](int bit) { return (absentFunctions & (1 << bit)) == 0; };
  utilitySuite_.AEGP_RegisterWithAEGP = present(0) ? RegisterWithAEGP : nullptr;
  pixelFormatSuite_.ClearSupportedPixelFormats = present(1) ? ClearSupportedPixelFormats : nullptr;
  pixelFormatSuite_.AddSupportedPixelFormat = present(2) ? AddSupportedPixelFormat : nullptr;
  worldTransformSuite_.copy = present(3) ? CopyWorld : nullptr;
  memorySuite_.AEGP_NewMemHandle = NewMemHandle;
  memorySuite_.AEGP_FreeMemHandle = FreeMemHandle;
  memorySuite_.AEGP_LockMemHandle = LockMemHandle;
  memorySuite_.AEGP_UnlockMemHandle = UnlockMemHandle;
  memorySuite_.AEGP_GetMemHandleSize = GetMemHandleSize;

  inData_ = std::make_unique<PF_InData>();
  PF_InData& in = *inData_;
  in.inter.checkout_param = has(3) ? CheckoutParam : nullptr;
  in.inter.checkin_param = has(4) ? CheckinParam : nullptr;
  in.inter.add_param = AddParam;
  in.utils = has(5) ? utils_.get() : nullptr;
  in.effect_ref = this;
  static const A_u_long kApplications[] = {PF_APPL_ID_AFTER_EFFECTS, PF_APPL_ID_PREMIERE, 0,
                                           0xFFFFFFFFu};
  in.appl_id = script_.From(kApplications);
  // Three times in four, current_time is a byte times 10 (0 to 2550), time_step is -10, 0 or 10,
  // and total_time is 1000. Otherwise each is a hostile int. time_scale is always four raw bytes.
  const bool ordinaryTimes = script_.Pick(4) != 0;
  in.current_time = ordinaryTimes ? script_.Byte() * 10 : HostileInt(script_);
  in.time_step = ordinaryTimes ? static_cast<A_long>(script_.Pick(3) * 10) - 10 : HostileInt(script_);
  in.total_time = ordinaryTimes ? 1000 : HostileInt(script_);
  in.time_scale = script_.U32();
  in.pica_basicP = has(6) ? basic_.get() : nullptr;

  outData_ = std::make_unique<PF_OutData>();
  std::memset(outData_.get(), 0, sizeof *outData_);

  // Parameters: the input layer, the source layer, two sliders and the point.
  paramRecords_.reset(new PF_ParamDef[kParamCount]);
  params_.reset(new PF_ParamDef*[kParamCount]);
  // From 224 up, bits 0 to 4 of a second byte null single parameter pointers. Bits 5 to 7 drop
  // out_data, the params array and the output from the returned Command.
  const std::uint8_t absentParams = script_.Byte() < 224 ? 0 : script_.Byte();
  for (int i = 0; i < kParamCount; ++i) {
    std::memset(&paramRecords_[i], 0, sizeof(PF_ParamDef));
    params_[i] = (absentParams & (1 << i)) != 0 ? nullptr : &paramRecords_[i];
  }
  const A_long width = ScriptedWorldSide();
  const A_long height = ScriptedWorldSide();
  // Only the input layer gets a world here. The source layer record stays zeroed until the plug-in
  // checks it out.
  PF_LayerDef* input = &paramRecords_[0].u.ld;
  worlds_[input] = FillWorld(input, width, height);
  paramRecords_[2].u.fs_d.value = HostileDouble(script_);
  paramRecords_[3].u.fs_d.value = HostileDouble(script_);
  paramRecords_[4].u.td.x_value = HostileInt(script_);
  paramRecords_[4].u.td.y_value = HostileInt(script_);

  // The output mostly matches the input; otherwise it is of another size.
  output_ = std::make_unique<PF_LayerDef>();
  // One output in four draws its own sides instead of matching the input.
  const bool sameSize = script_.Pick(4) != 0;
  worlds_[output_.get()] = FillWorld(output_.get(), sameSize ? width : ScriptedWorldSide(),
                                     sameSize ? height : ScriptedWorldSide());

  Command command;
  command.in_data = has(7) ? inData_.get() : nullptr;
  command.out_data = (absentParams & 0x20) != 0 ? nullptr : outData_.get();
  command.params = (absentParams & 0x40) != 0 ? nullptr : params_.get();
  command.output = (absentParams & 0x80) != 0 ? nullptr : output_.get();
  return command;
}

// ---- interaction callbacks ------------------------------------------------

PF_Err ScriptedEffectHost::CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long,
                                         A_long, A_u_long, PF_ParamDef* param) {
  ScriptedEffectHost& host = Current();
  // The plug-in must pass this host back as its effect_ref.
  if (effect_ref != &host || param == nullptr) Fail();
  if (host.checkedOut_.count(param) != 0) Fail();  // checked out twice without a check-in
  ScriptReader& in = host.script_;
  // One checkout in six fails. It is not recorded, so checking that record in afterwards aborts.
  if (in.Pick(6) == 0) {
    // Nothing of a failed checkout may be read.
    std::memset(param, 0xA5, sizeof *param);
    param->u.ld.data = static_cast<PF_PixelPtr>(kPoison);
    return host.ScriptedError();
  }
  // Each successful checkout is recorded even without pixels, so each needs exactly one check-in.
  // Index 1 gets a world of scripted sides, and indices other than 1 to 4 stay zeroed.
  std::memset(param, 0, sizeof *param);
  std::unique_ptr<ExactHostFrame> pixels;
  switch (index) {
    case 1:
      pixels = host.FillWorld(&param->u.ld, host.ScriptedWorldSide(), host.ScriptedWorldSide());
      break;
    case 2:
    case 3:
      param->u.fs_d.value = HostileDouble(in);
      break;
    case 4:
      param->u.td.x_value = HostileInt(in);
      param->u.td.y_value = HostileInt(in);
      break;
    default:
      break;
  }
  host.checkedOut_[param] = std::move(pixels);
  return PF_Err_NONE;
}

PF_Err ScriptedEffectHost::CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
  ScriptedEffectHost& host = Current();
  if (effect_ref != &host) Fail();
  // A record that was never checked out, or is checked in twice.
  if (host.checkedOut_.erase(param) != 1) Fail();
  // The record already counts as checked in when one check-in in eight then reports an error.
  return host.script_.Pick(8) == 0 ? host.ScriptedError() : PF_Err_NONE;
}

PF_Err ScriptedEffectHost::AddParam(PF_ProgPtr effect_ref, PF_ParamIndex, PF_ParamDefPtr def) {
  ScriptedEffectHost& host = Current();
  if (effect_ref != &host || def == nullptr) Fail();
  // The host copies the record; its label must end within the record.
  if (std::memchr(def->name, '\0', sizeof def->name) == nullptr) Fail();
  PF_ParamDef copy;
  // Copying the whole record makes AddressSanitizer report a definition shorter than a
  // PF_ParamDef.
  std::memcpy(&copy, def, sizeof copy);
  return host.script_.Pick(16) == 0 ? host.ScriptedError() : PF_Err_NONE;
}

// The host's C functions have their C semantics: no bound on the buffer.
A_long ScriptedEffectHost::Sprintf(A_char* buffer, const A_char* format, ...) {
  // Called only so that use without a current host aborts.
  Current();
  va_list args;
  va_start(args, format);
  const int written = std::vsprintf(buffer, format, args);
  va_end(args);
  return written;
}

A_char* ScriptedEffectHost::Strcpy(A_char* dest, const A_char* src) {
  Current();
  return std::strcpy(dest, src);
}

// ---- suites ---------------------------------------------------------------

SPErr ScriptedEffectHost::AcquireSuite(const char* name, int32_t version, const void** suite) {
  ScriptedEffectHost& host = Current();
  if (name == nullptr || suite == nullptr) Fail();
  *suite = nullptr;
  const std::string key = SuiteKey(name, version);
  const void* found = nullptr;
  // Only these four exact name and version pairs are known.
  if (key == SuiteKey(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11)) found = &host.utilitySuite_;
  if (key == SuiteKey(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1)) {
    found = &host.pixelFormatSuite_;
  }
  if (key == SuiteKey(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1)) {
    found = &host.worldTransformSuite_;
  }
  if (key == SuiteKey(kAEGPMemorySuite, kAEGPMemorySuiteVersion1)) found = &host.memorySuite_;
  // For a known suite, a byte of 0 mod 8 reports not found, 1 succeeds but leaves the suite null,
  // and 2 to 7 hand the suite out.
  const std::uint8_t answer = host.script_.Byte() % 8;
  if (found == nullptr || answer == 0) return kSPSuiteNotFoundError;
  // Without a ReleaseSuite the plug-in cannot give anything back.
  if (host.basic_->ReleaseSuite != nullptr) ++host.suiteBalance_[key];
  // A host that says yes and hands out nothing.
  if (answer != 1) *suite = found;
  return kSPNoError;
}

SPErr ScriptedEffectHost::ReleaseSuite(const char* name, int32_t version) {
  ScriptedEffectHost& host = Current();
  const std::string key = SuiteKey(name, version);
  // An unknown key starts at 0 through operator[], so releasing a suite never acquired drops it to
  // -1 and aborts.
  if (--host.suiteBalance_[key] < 0) Fail();  // released more often than acquired
  // One release in eight reports an error after the count has already dropped.
  return host.script_.Pick(8) == 0 ? kSPBadParameterError : kSPNoError;
}

SPBoolean ScriptedEffectHost::IsEqual(const char* a, const char* b) {
  // A null name compares unequal and is not dereferenced.
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

A_Err ScriptedEffectHost::RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* name,
                                           AEGP_PluginID* id) {
  ScriptedEffectHost& host = Current();
  if (name == nullptr || id == nullptr) Fail();
  // One registration in four fails; otherwise the id is a hostile int.
  if (host.script_.Pick(4) == 0) return host.ScriptedError();
  *id = HostileInt(host.script_);
  return 0;
}

PF_Err ScriptedEffectHost::ClearSupportedPixelFormats(PF_ProgPtr effect_ref) {
  ScriptedEffectHost& host = Current();
  if (effect_ref != &host) Fail();
  // One call in four fails, both here and when adding a format.
  return host.script_.Pick(4) == 0 ? host.ScriptedError() : PF_Err_NONE;
}

PF_Err ScriptedEffectHost::AddSupportedPixelFormat(PF_ProgPtr effect_ref, PF_PixelFormat) {
  ScriptedEffectHost& host = Current();
  if (effect_ref != &host) Fail();
  return host.script_.Pick(4) == 0 ? host.ScriptedError() : PF_Err_NONE;
}

// Copies the overlap of two of the host's own worlds.
PF_Err ScriptedEffectHost::CopyWorld(PF_ProgPtr effect_ref, PF_EffectWorld* src,
                                     PF_EffectWorld* dst, PF_Rect*, PF_Rect*) {
  ScriptedEffectHost& host = Current();
  if (effect_ref != &host) Fail();
  const ExactHostFrame* from = host.PixelsOf(src);
  const ExactHostFrame* to = host.PixelsOf(dst);
  if (from == nullptr || to == nullptr) Fail();  // a world the host never made
  if (host.script_.Pick(8) == 0) return host.ScriptedError();
  // A world without pixels copies as a success that moves nothing. The rectangles are ignored, and
  // the copy starts at row 0 of both worlds.
  if (src->data == nullptr || dst->data == nullptr) return PF_Err_NONE;
  const std::int32_t rows = std::max(0, std::min(from->Height(), to->Height()));
  const std::int32_t columns = std::max(0, std::min(from->Width(), to->Width()));
  if (columns == 0) return PF_Err_NONE;  // rows may be many when the worlds hold nothing
  for (std::int32_t r = 0; r < rows; ++r) {
    // Each row is addressed through RowOffset, as the frames lay rows out. memmove keeps the copy
    // defined when one world is both source and destination.
    std::memmove(to->Pixels() + to->RowOffset(r), from->Pixels() + from->RowOffset(r),
                 static_cast<std::size_t>(columns) * 4);
  }
  return PF_Err_NONE;
}

ScriptedEffectHost::MemBlock& ScriptedEffectHost::BlockOf(AEGP_MemHandle handle) {
  const auto found = blocks_.find(handle);
  if (found == blocks_.end()) Fail();  // a handle the host never made
  return *found->second;
}

A_Err ScriptedEffectHost::NewMemHandle(AEGP_PluginID, const A_char* what, AEGP_MemSize size,
                                       AEGP_MemFlag flags, AEGP_MemHandle* handle) {
  ScriptedEffectHost& host = Current();
  if (what == nullptr || handle == nullptr) Fail();
  // Blocks larger than 1 MiB, and one request in eight, fail with a scripted error.
  if (size > (1u << 20) || host.script_.Pick(8) == 0) return host.ScriptedError();
  auto block = std::make_unique<MemBlock>();
  block->size = size;
  block->bytes.reset(new std::uint8_t[size]);
  // Without AEGP_MemFlag_CLEAR the block holds 0xCD bytes, so memory read before it is written
  // does not look like zeros.
  std::memset(block->bytes.get(), (flags & AEGP_MemFlag_CLEAR) != 0 ? 0 : 0xCD, size);
  *handle = reinterpret_cast<AEGP_MemHandle>(block.get());
  host.blocks_[*handle] = std::move(block);
  return 0;
}

A_Err ScriptedEffectHost::FreeMemHandle(AEGP_MemHandle handle) {
  ScriptedEffectHost& host = Current();
  // The lookup comes first, so a handle never made, or one freed twice, aborts. Locks still held
  // do not prevent the free.
  host.BlockOf(handle);
  host.blocks_.erase(handle);
  return 0;
}

A_Err ScriptedEffectHost::LockMemHandle(AEGP_MemHandle handle, void** address) {
  ScriptedEffectHost& host = Current();
  MemBlock& block = host.BlockOf(handle);
  if (address == nullptr) Fail();
  // One lock in eight fails before the count rises. Unlocking fails the same way and leaves the
  // count unchanged.
  if (host.script_.Pick(8) == 0) return host.ScriptedError();
  ++block.locks;
  *address = block.bytes.get();
  return 0;
}

A_Err ScriptedEffectHost::UnlockMemHandle(AEGP_MemHandle handle) {
  ScriptedEffectHost& host = Current();
  MemBlock& block = host.BlockOf(handle);
  if (host.script_.Pick(8) == 0) return host.ScriptedError();
  if (--block.locks < 0) Fail();  // unlocked more often than locked
  return 0;
}

A_Err ScriptedEffectHost::GetMemHandleSize(AEGP_MemHandle handle, AEGP_MemSize* size) {
  ScriptedEffectHost& host = Current();
  MemBlock& block = host.BlockOf(handle);
  if (size == nullptr) Fail();
  *size = block.size;
  return 0;
}

}  // namespace drelix::fuzz
