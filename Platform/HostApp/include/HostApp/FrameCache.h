#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "HostApp/PixelWorld.h"
#include "HostApp/WorkerPool.h"

namespace drelix::host {

// Decoded frames of one layer, at most `capacity` of them, the least recently
// used dropped first. A frame is decoded when first asked for, or ahead of
// time on a worker thread; asking for a frame whose decode is queued but not
// started decodes it at once on the asking thread rather than waiting for a
// worker. A decode failure is kept and given to everyone who asks for that
// frame, except one for memory (std::bad_alloc or OutOfMemoryError): that
// frame is read again when next asked for (and a read-ahead that ran short is
// read again at once by the asker).
// Read-ahead is a head start only: one that cannot be queued is dropped. Frames handed out stay
// alive while their holder keeps them, cached or not, so memory is the cache plus what the caller
// holds.
class FrameCache {
 public:
  using Frame = std::shared_ptr<const PixelWorld>;
  using Decode = std::function<Frame(std::int64_t index)>;

  FrameCache(std::size_t capacity, Decode decode);

  Frame get(std::int64_t index);
  void prefetch(std::int64_t index, WorkerPool& pool);
  std::size_t capacity() const { return capacity_; }

 private:
  struct Slot {
    std::atomic<bool> claimed{false};
    std::promise<Frame> promise;
    std::shared_future<Frame> result{promise.get_future().share()};
  };
  struct Entry {
    std::shared_ptr<Slot> slot;
    std::uint64_t lastUse = 0;
  };

  // The entry of `index`, made (unclaimed) when missing; the lock is held.
  std::shared_ptr<Slot> slotFor(std::int64_t index, bool* created);
  static void run(Slot& slot, const Decode& decode, std::int64_t index);
  // Drops the entry of `index` if it still holds `slot`.
  void forget(std::int64_t index, const std::shared_ptr<Slot>& slot);
  // After a decode of `slot` ran out of memory: forgets it, and tells whether
  // to read the frame again now, which a failure of this very request does
  // not.
  bool readAgain(std::int64_t index, const std::shared_ptr<Slot>& slot, bool failedThisRequest);

  const std::size_t capacity_;
  const std::shared_ptr<const Decode> decode_;  // shared with queued decodes
  std::mutex mutex_;
  std::map<std::int64_t, Entry> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace drelix::host
