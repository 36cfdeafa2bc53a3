/*
 * Writes rendered frames as PNG files on the pool's write queue, with at most maxQueued frames
 * pending at once. pending_, written_ and the first failure are shared with the worker tasks under
 * mutex_, and changed_ wakes waiters on every change. After a failure, later tasks skip their
 * frame. write() and finish() rethrow the failure on the caller's thread, and the destructor waits
 * for every pending task.
 */
#include "HostApp/FrameWriter.h"

#include <algorithm>
#include <functional>
#include <new>

#include "HostApp/HostError.h"
#include "HostApp/TemporaryFile.h"

namespace drelix::host {

FrameWriter::FrameWriter(WorkerPool& pool, std::size_t maxQueued, bool overwrite,
                         PngSettings settings)
    : pool_(pool),
      maxQueued_(std::max<std::size_t>(maxQueued, 1)),
      overwrite_(overwrite),
      settings_(settings) {}

// Tasks capture this, so none may still be running once the writer is gone.
FrameWriter::~FrameWriter() { waitUntil(0); }

void FrameWriter::waitUntil(std::size_t pendingAtMost) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return pending_ <= pendingAtMost; });
}

void FrameWriter::throwFailure() const {
  std::exception_ptr failure;
  SharedFile file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure = failure_;
    file = failedFile_;
  }
  if (failure) throw HostError(failureText(failure, "writing '" + file->string() + "'"));
}

void FrameWriter::write(std::unique_ptr<const PixelWorld> frame, std::filesystem::path file) {
  // For example, with maxQueued 3 this blocks until at most 2 frames are pending, then surfaces
  // any failure before queueing more.
  waitUntil(maxQueued_ - 1);
  throwFailure();
  // The pool keeps tasks in std::function, which must be copyable.
  std::shared_ptr<const PixelWorld> shared(std::move(frame));
  auto sharedFile = std::make_shared<const std::filesystem::path>(std::move(file));
  std::function<void()> task = [this, shared, sharedFile] { writeTask(*shared, sharedFile); };
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before submitting, so a task that finishes at once cannot count down before its own
    // count up.
    ++pending_;
  }
  try {
    pool_.submitWrite(std::move(task));
  } catch (...) {
    // Not queued: nothing will count it down, and drain() would wait forever.
    std::lock_guard<std::mutex> lock(mutex_);
    --pending_;
    changed_.notify_all();
    throw;
  }
}

void FrameWriter::writeTask(const PixelWorld& frame, const SharedFile& file) noexcept {
  bool skip = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a failure, tasks still run so that pending_ reaches zero, but they write nothing.
    skip = failure_ != nullptr;
  }
  std::exception_ptr error;
  if (!skip) {
    try {
      writeOne(frame, *file);
    } catch (...) {
      error = std::current_exception();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the first failure and its file are kept.
  if (error && !failure_) {
    failure_ = error;
    failedFile_ = file;
  }
  if (!skip && !error) ++written_;
  --pending_;
  changed_.notify_all();
}

void FrameWriter::writeOne(const PixelWorld& frame, const std::filesystem::path& file) {
  // The alpha channel is written only when the frame is not fully opaque.
  const bool withAlpha = !worldIsOpaque(frame);
  TemporaryFile temporary(file);
  encodePng(
      temporary.fd(), frame.width(), frame.height(), withAlpha,
      [&](int y, std::uint8_t* row) { straightRow(frame, y, row, withAlpha); }, settings_, file);
  temporary.commit(overwrite_);
}

void FrameWriter::finish() {
  waitUntil(0);
  throwFailure();
}

int FrameWriter::framesWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

}  // namespace drelix::host
