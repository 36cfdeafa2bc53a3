#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "HostSdk/HostSuites.h"

namespace drelix::host {

// The blocks behind the host's memory suite. Every block is zero-filled when
// made, whatever the flags. A handle is only accepted while its block lives;
// a block is freed only when it is not locked. Errors are the host's error
// codes: PF_Err_BAD_CALLBACK_PARAM for a bad handle or argument,
// PF_Err_OUT_OF_MEMORY for a block that cannot be had.
class MemoryBlocks {
 public:
  // Largest block handed out.
  static constexpr AEGP_MemSize kMaxBlockBytes = 1u << 30;

  A_Err create(AEGP_PluginID owner, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags,
               AEGP_MemHandle* handle);
  A_Err free(AEGP_MemHandle handle);
  A_Err lock(AEGP_MemHandle handle, void** address);
  A_Err unlock(AEGP_MemHandle handle);
  A_Err size(AEGP_MemHandle handle, AEGP_MemSize* size) const;

  std::size_t liveBlocks() const { return blocks_.size(); }
  AEGP_PluginID ownerOf(AEGP_MemHandle handle) const;  // 0 for an unknown handle

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    AEGP_MemSize size = 0;
    AEGP_PluginID owner = 0;
    std::string what;
    int locks = 0;
  };
  Block* find(AEGP_MemHandle handle) const;

  std::unordered_map<const void*, std::unique_ptr<Block>> blocks_;
};

}  // namespace drelix::host
