/*
 * Keeps the memory blocks handed to plug-ins through the memory suite. Each block owns its bytes
 * and is keyed by a handle that is its own address. While a block's lock count is above zero, free
 * refuses it. lock, unlock, free and size reject unknown or freed handles with
 * PF_Err_BAD_CALLBACK_PARAM.
 */
#include "HostApp/MemoryBlocks.h"

#include <new>

namespace drelix::host {

MemoryBlocks::Block* MemoryBlocks::find(AEGP_MemHandle handle) const {
  const auto it = blocks_.find(handle);
  return it == blocks_.end() ? nullptr : it->second.get();
}

A_Err MemoryBlocks::create(AEGP_PluginID owner, const A_char* what, AEGP_MemSize size, AEGP_MemFlag,
                           AEGP_MemHandle* handle) {
  if (handle == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *handle = nullptr;
  // Sizes above kMaxBlockBytes are refused before any allocation is tried.
  if (size > kMaxBlockBytes) return PF_Err_OUT_OF_MEMORY;
  auto block = std::make_unique<Block>();
  // A zero-size block still gets an address of its own when locked.
  block->bytes.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]());
  if (!block->bytes) return PF_Err_OUT_OF_MEMORY;
  block->size = size;
  block->owner = owner;
  block->what = what != nullptr ? what : "";
  auto* key = reinterpret_cast<AEGP_MemHandle>(block.get());
  blocks_.emplace(key, std::move(block));
  *handle = key;
  return PF_Err_NONE;
}

A_Err MemoryBlocks::free(AEGP_MemHandle handle) {
  Block* block = find(handle);
  if (block == nullptr || block->locks > 0) return PF_Err_BAD_CALLBACK_PARAM;
  // Erasing destroys the Block and its bytes, so the handle is unknown from then on.
  blocks_.erase(handle);
  return PF_Err_NONE;
}

A_Err MemoryBlocks::lock(AEGP_MemHandle handle, void** address) {
  Block* block = find(handle);
  if (block == nullptr || address == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  ++block->locks;
  *address = block->bytes.get();
  return PF_Err_NONE;
}

A_Err MemoryBlocks::unlock(AEGP_MemHandle handle) {
  Block* block = find(handle);
  if (block == nullptr || block->locks == 0) return PF_Err_BAD_CALLBACK_PARAM;
  --block->locks;
  return PF_Err_NONE;
}

A_Err MemoryBlocks::size(AEGP_MemHandle handle, AEGP_MemSize* size) const {
  const Block* block = find(handle);
  if (block == nullptr || size == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *size = block->size;
  return PF_Err_NONE;
}

AEGP_PluginID MemoryBlocks::ownerOf(AEGP_MemHandle handle) const {
  const Block* block = find(handle);
  // 0 stands for an unknown handle.
  return block == nullptr ? 0 : block->owner;
}

}  // namespace drelix::host
