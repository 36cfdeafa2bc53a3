/*
 * Fakes the host side of an effect plugin interface. The constructor fills the basic suite, the
 * in_data callbacks, the ANSI utilities and the utility, pixel-format, world-transform and memory
 * suites with free functions. It then stores itself in the static current pointer, which every
 * callback reaches through Host(). Each callback appends to log so tests can check call order with
 * LogMatching, and host fields such as missingSuites, acquireGivesNull, failAddParamAtCall,
 * copyResult and newMemError inject failures. suiteBalance counts acquires minus releases per
 * suite, checkedOut tracks parameter records, and liveBlocks owns the memory blocks until they are
 * freed or the host is destroyed.
 */
#include "FakeEffectHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fakehost {

FakeEffectHost* FakeEffectHost::current = nullptr;

// Eight uppercase hex digits with a prefix: 255 becomes "0x000000FF", which is 10 characters plus
// the NUL.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

namespace {

// Callbacks have no host argument, so they all go through the most recently constructed host.
FakeEffectHost& Host() {
  if (FakeEffectHost::current == nullptr) throw std::logic_error("no fake host installed");
  return *FakeEffectHost::current;
}

// The key is the name, a space and the version, so different versions of one suite are counted
// separately.
std::string SuiteKey(const char* name, int32_t version) {
  return std::string(name) + " " + std::to_string(version);
}

// ---- basic suite ----
SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
  // *suite is cleared first, so every refusal leaves it null. missingSuites matches by name alone,
  // whatever the version. Apart from that, the lookup gives a suite only for the four name and
  // version pairs below. With acquireGivesNull, the acquire is logged, counted and reported as
  // success, but the pointer stays null.
  FakeEffectHost& host = Host();
  *suite = nullptr;
  const std::string key = SuiteKey(name, version);
  if (host.missingSuites.count(name) != 0) {
    host.log.push_back("refuse " + key);
    return kSPSuiteNotFoundError;
  }
  const void* found = nullptr;
  if (key == SuiteKey(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11)) found = &host.utilitySuite;
  if (key == SuiteKey(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1)) found = &host.pixelFormatSuite;
  if (key == SuiteKey(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1))
    found = &host.worldTransformSuite;
  if (key == SuiteKey(kAEGPMemorySuite, kAEGPMemorySuiteVersion1)) found = &host.memorySuite;
  if (found == nullptr) {
    host.log.push_back("refuse " + key);
    return kSPSuiteNotFoundError;
  }
  host.log.push_back("acquire " + key);
  ++host.suiteBalance[key];
  *suite = host.acquireGivesNull ? nullptr : found;
  return kSPNoError;
}

SPErr ReleaseSuite(const char* name, int32_t version) {
  FakeEffectHost& host = Host();
  const std::string key = SuiteKey(name, version);
  // A failed release leaves the balance as it was, so OutstandingSuites still counts the suite as
  // held.
  if (host.releaseFails) {
    host.log.push_back("refuse release " + key);
    return kSPBadParameterError;
  }
  host.log.push_back("release " + key);
  --host.suiteBalance[key];
  return kSPNoError;
}

SPBoolean IsEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// ---- interaction callbacks ----
PF_Err AddParam(PF_ProgPtr, PF_ParamIndex index, PF_ParamDefPtr def) {
  FakeEffectHost& host = Host();
  // The call number is counted from the log before this entry is added, so the first call is 1. A
  // failing call is still logged but its definition is not stored.
  const int call = static_cast<int>(host.LogMatching("add_param").size()) + 1;
  host.log.push_back("add_param " + std::to_string(index) + " id " + std::to_string(def->uu.id));
  if (call == host.failAddParamAtCall) return host.addParamError;
  ParamBytes bytes;
  // The definition's raw bytes are copied so tests can inspect what was declared.
  std::memcpy(bytes.data(), def, sizeof *def);
  host.declared.push_back(bytes);
  return PF_Err_NONE;
}

PF_Err CheckoutParam(PF_ProgPtr, PF_ParamIndex index, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_ParamDef* param) {
  FakeEffectHost& host = Host();
  host.log.push_back("checkout " + std::to_string(index) + " t " + std::to_string(what_time) +
                     " step " + std::to_string(time_step) + " scale " +
                     std::to_string(time_scale));
  PF_Err err = PF_Err_NONE;
  // onCheckout, when set, takes precedence over checkoutValues. An index with no stored value
  // leaves *param untouched.
  if (host.onCheckout) {
    err = host.onCheckout(index, what_time, param);
  } else {
    auto value = host.checkoutValues.find(index);
    if (value != host.checkoutValues.end()) *param = value->second;
  }
  // Only successful checkouts are tracked, so checking in a failed one is reported as a bad
  // callback.
  if (err == PF_Err_NONE) host.checkedOut.insert(param);
  return err;
}

PF_Err CheckinParam(PF_ProgPtr, PF_ParamDef* param) {
  FakeEffectHost& host = Host();
  if (host.checkedOut.erase(param) == 0) {
    host.log.push_back("checkin of a record not checked out");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  host.log.push_back("checkin");
  return host.onCheckin ? host.onCheckin(param) : PF_Err_NONE;
}

// ---- ANSI callbacks ----
A_long Sprintf(A_char* buffer, const A_char* format, ...) {
  Host().log.push_back(std::string("sprintf ") + format);
  va_list args;
  va_start(args, format);
  // The bound includes the NUL. vsnprintf returns the full formatted length even when the output
  // is truncated.
  const int written = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
  va_end(args);
  return written;
}

A_char* Strcpy(A_char* dest, const A_char* src) {
  Host().log.push_back(std::string("strcpy ") + src);
  return std::strcpy(dest, src);
}

// ---- suites ----
A_Err RegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
  FakeEffectHost& host = Host();
  // " refcon null" is appended only when the refcon is null.
  host.log.push_back(std::string("register ") + name + (refcon == nullptr ? " refcon null" : ""));
  *id = host.idToAssign;
  return 0;
}

PF_Err ClearSupportedPixelFormats(PF_ProgPtr) {
  FakeEffectHost& host = Host();
  host.log.push_back("clear formats");
  host.formats.clear();
  return PF_Err_NONE;
}

PF_Err AddSupportedPixelFormat(PF_ProgPtr, PF_PixelFormat format) {
  FakeEffectHost& host = Host();
  host.log.push_back("add format " + Hex(format));
  host.formats.push_back(format);
  return PF_Err_NONE;
}

// Copies the overlap of the two worlds row by row.
PF_Err CopyWorld(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_rect,
                 PF_Rect* dst_rect) {
  FakeEffectHost& host = Host();
  // The log says whether rectangles were passed, but the copy always takes the overlap of the two
  // whole worlds.
  host.log.push_back(std::string("copy") + (src_rect == nullptr && dst_rect == nullptr ? " whole" : " rects"));
  // An injected error returns before any pixel is copied.
  if (host.copyResult != PF_Err_NONE) return host.copyResult;
  // For example, a 10 × 4 source and a 6 × 8 destination copy 4 rows of 6 pixels. Each row starts
  // at its world's own rowbytes stride.
  const A_long rows = src->height < dst->height ? src->height : dst->height;
  const A_long columns = src->width < dst->width ? src->width : dst->width;
  for (A_long row = 0; row < rows; ++row) {
    const char* from = reinterpret_cast<const char*>(src->data) + row * src->rowbytes;
    char* to = reinterpret_cast<char*>(dst->data) + row * dst->rowbytes;
    std::memcpy(to, from, static_cast<size_t>(columns) * sizeof(PF_Pixel));
  }
  return PF_Err_NONE;
}

// A handle is the MemBlock pointer itself.
MemBlock* BlockOf(AEGP_MemHandle handle) { return reinterpret_cast<MemBlock*>(handle); }

A_Err NewMemHandle(AEGP_PluginID owner, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags,
                   AEGP_MemHandle* handle) {
  FakeEffectHost& host = Host();
  host.log.push_back("new " + std::to_string(size) + " owner " + std::to_string(owner) +
                     " flags " + std::to_string(flags) + " '" + what + "'");
  // An injected error returns before any block is created, so *handle is not written.
  if (host.newMemError != 0) return host.newMemError;
  auto* block = new MemBlock;
  block->owner = owner;
  block->description = what;
  block->flags = flags;
  // A block made without the clear flag holds garbage; 0xCD shows it.
  block->bytes.assign(size, (flags & AEGP_MemFlag_CLEAR) != 0 ? 0x00 : 0xCD);
  host.liveBlocks.insert(block);
  *handle = reinterpret_cast<AEGP_MemHandle>(block);
  return 0;
}

A_Err FreeMemHandle(AEGP_MemHandle handle) {
  FakeEffectHost& host = Host();
  host.log.push_back("free");
  MemBlock* block = BlockOf(handle);
  // An unknown or already-freed handle returns 1 and deletes nothing.
  if (host.liveBlocks.erase(block) == 0) return 1;
  delete block;
  return 0;
}

A_Err LockMemHandle(AEGP_MemHandle handle, void** address) {
  FakeEffectHost& host = Host();
  host.log.push_back("lock");
  // An injected lock error leaves lockCount and *address unchanged.
  if (host.lockError != 0) return host.lockError;
  MemBlock* block = BlockOf(handle);
  ++block->lockCount;
  *address = block->bytes.data();
  return 0;
}

A_Err UnlockMemHandle(AEGP_MemHandle handle) {
  FakeEffectHost& host = Host();
  host.log.push_back("unlock");
  if (host.unlockError != 0) return host.unlockError;
  --BlockOf(handle)->lockCount;
  return 0;
}

A_Err GetMemHandleSize(AEGP_MemHandle handle, AEGP_MemSize* size) {
  *size = static_cast<AEGP_MemSize>(BlockOf(handle)->bytes.size());
  return 0;
}

}  // namespace

FakeEffectHost::FakeEffectHost() {
  // Constructing a host makes it current, replacing any earlier one.
  current = this;
  basic.AcquireSuite = AcquireSuite;
  basic.ReleaseSuite = ReleaseSuite;
  basic.IsEqual = IsEqual;
  utils.ansi.sprintf = Sprintf;
  utils.ansi.strcpy = Strcpy;
  utilitySuite.AEGP_RegisterWithAEGP = RegisterWithAEGP;
  pixelFormatSuite.ClearSupportedPixelFormats = ClearSupportedPixelFormats;
  pixelFormatSuite.AddSupportedPixelFormat = AddSupportedPixelFormat;
  worldTransformSuite.copy = CopyWorld;
  memorySuite.AEGP_NewMemHandle = NewMemHandle;
  memorySuite.AEGP_FreeMemHandle = FreeMemHandle;
  memorySuite.AEGP_LockMemHandle = LockMemHandle;
  memorySuite.AEGP_UnlockMemHandle = UnlockMemHandle;
  memorySuite.AEGP_GetMemHandleSize = GetMemHandleSize;

  in_data.inter.checkout_param = CheckoutParam;
  in_data.inter.checkin_param = CheckinParam;
  in_data.inter.add_param = AddParam;
  in_data.utils = &utils;
  in_data.effect_ref = this;
  in_data.appl_id = PF_APPL_ID_AFTER_EFFECTS;
  in_data.current_time = 0;
  in_data.time_step = 1;
  in_data.total_time = 100;
  in_data.time_scale = 30;
  in_data.pica_basicP = &basic;
}

FakeEffectHost::~FakeEffectHost() {
  // Blocks the plugin never freed are deleted here. current is cleared only if no newer host has
  // replaced this one.
  for (MemBlock* block : liveBlocks) delete block;
  if (current == this) current = nullptr;
}

int FakeEffectHost::OutstandingSuites() const {
  int outstanding = 0;
  // The sum can be negative if a suite was released more often than it was acquired.
  for (const auto& entry : suiteBalance) outstanding += entry.second;
  return outstanding;
}

std::vector<std::string> FakeEffectHost::LogMatching(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (const std::string& entry : log) {
    // compare(0, n, prefix) matches entries that begin with prefix; an entry shorter than prefix
    // does not match.
    if (entry.compare(0, prefix.size(), prefix) == 0) matching.push_back(entry);
  }
  return matching;
}

}  // namespace fakehost
