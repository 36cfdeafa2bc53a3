#include "HostApp/FrameCache.h"

#include <algorithm>

#include "HostApp/HostError.h"

namespace drelix::host {

FrameCache::FrameCache(std::size_t capacity, Decode decode)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      decode_(std::make_shared<const Decode>(std::move(decode))) {}

std::shared_ptr<FrameCache::Slot> FrameCache::slotFor(std::int64_t index, bool* created) {
  auto it = entries_.find(index);
  *created = it == entries_.end();
  if (*created) {
    while (entries_.size() >= capacity_) {
      const auto oldest = std::min_element(
          entries_.begin(), entries_.end(),
          [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
      entries_.erase(oldest);
    }
    it = entries_.emplace(index, Entry{std::make_shared<Slot>(), 0}).first;
  }
  it->second.lastUse = ++clock_;
  return it->second.slot;
}

void FrameCache::run(Slot& slot, const Decode& decode, std::int64_t index) {
  try {
    slot.promise.set_value(decode(index));
  } catch (...) {
    slot.promise.set_exception(std::current_exception());
  }
}

void FrameCache::forget(std::int64_t index, const std::shared_ptr<Slot>& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(index);
  if (it != entries_.end() && it->second.slot == slot) entries_.erase(it);
}

FrameCache::Frame FrameCache::get(std::int64_t index) {
  for (bool retried = false;; retried = true) {
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bool created = false;
      slot = slotFor(index, &created);
    }
    const bool decodedHere = !slot->claimed.exchange(true);
    if (decodedHere) run(*slot, *decode_, index);
    try {
      return slot->result.get();
    } catch (const std::bad_alloc&) {
      if (!readAgain(index, slot, decodedHere || retried)) throw;
    } catch (const OutOfMemoryError&) {
      if (!readAgain(index, slot, decodedHere || retried)) throw;
    }
  }
}

bool FrameCache::readAgain(std::int64_t index, const std::shared_ptr<Slot>& slot,
                           bool failedThisRequest) {
  // Memory may be back by the next request: the frame is read again then.
  forget(index, slot);
  // A read-ahead that ran short is no failure of this request yet.
  return !failedThisRequest;
}

void FrameCache::prefetch(std::int64_t index, WorkerPool& pool) {
  // Only a head start: without memory for it, the frame is read when needed.
  try {
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bool created = false;
      slot = slotFor(index, &created);
      if (!created) return;
    }
    // The task holds the slot and the decoder, not the cache: it may outlive
    // both.
    pool.submitRead([slot, decode = decode_, index] {
      if (!slot->claimed.exchange(true)) run(*slot, *decode, index);
    });
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace drelix::host
