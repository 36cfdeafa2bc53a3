#include "HostApp/FrameWriter.h"

#include <algorithm>
#include <new>

#include "HostApp/HostError.h"
#include "HostApp/TemporaryFile.h"

namespace drelix::host {

// Writes rendered frames as PNG files on the pool's write tasks while rendering goes on, with at
// most maxQueued frames pending. pending_, written_ and failure_ are shared with those tasks under
// mutex_, and changed_ wakes waiters whenever a task ends. The first error is kept, later tasks
// skip their file, and write() or finish() rethrows that error as a HostError. Only finish()
// reports failures; the destructor just waits.
FrameWriter::FrameWriter(WorkerPool& pool, std::size_t maxQueued, bool overwrite,
                         PngSettings settings)
    : pool_(pool),
      maxQueued_(std::max<std::size_t>(maxQueued, 1)),
      overwrite_(overwrite),
      settings_(settings) {}

// The queued tasks capture `this`, so the object must outlive every one of them.
FrameWriter::~FrameWriter() { waitUntil(0); }

void FrameWriter::waitUntil(std::size_t pendingAtMost) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return pending_ <= pendingAtMost; });
}

void FrameWriter::throwFailure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_) throw HostError(*failure_);
}

void FrameWriter::write(std::unique_ptr<const PixelWorld> frame, std::filesystem::path file) {
  // Blocks until fewer than maxQueued_ writes are pending. With maxQueued 3, the fourth frame
  // waits until one of the first three is done.
  waitUntil(maxQueued_ - 1);
  // Checked after the wait, so an error from an earlier frame stops the render before another
  // frame is queued.
  throwFailure();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++pending_;
  }
  // The pool keeps tasks in std::function, which must be copyable.
  std::shared_ptr<const PixelWorld> shared(std::move(frame));
  pool_.submitWrite([this, shared, file = std::move(file)] {
    bool skip = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Once any write has failed, the remaining queued frames are dropped instead of being
      // encoded.
      skip = failure_.has_value();
    }
    std::optional<std::string> error;
    if (!skip) {
      try {
        writeOne(*shared, file);
      } catch (const std::bad_alloc&) {
        error = "out of memory writing '" + file.string() + "'";
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (error && !failure_) failure_ = error;
    // Skipped frames and failed frames still lower pending_, but only files actually written are
    // counted.
    if (!skip && !error) ++written_;
    --pending_;
    changed_.notify_all();
  });
}

void FrameWriter::writeOne(const PixelWorld& frame, const std::filesystem::path& file) {
  // The PNG gets an alpha channel only when some pixel is not fully opaque.
  const bool withAlpha = !worldIsOpaque(frame);
  // The PNG is encoded into the temporary file, and commit(overwrite_) is reached only when
  // encodePng did not throw.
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
