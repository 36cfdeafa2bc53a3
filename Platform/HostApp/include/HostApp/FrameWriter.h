#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <exception>
#include <string>

#include "HostApp/PixelWorld.h"
#include "HostApp/PngIo.h"
#include "HostApp/WorkerPool.h"

namespace drelix::host {

// Encodes rendered frames to PNG files on the pool's threads, each under a
// temporary name renamed into place when whole. At most `maxQueued` frames
// wait or are being written at once, so memory stays bounded however fast
// the render thread is. After the first failure no new frame is started;
// frames already being written are finished.
class FrameWriter {
 public:
  FrameWriter(WorkerPool& pool, std::size_t maxQueued, bool overwrite, PngSettings settings);
  // Waits for the frames being written.
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Queues the frame, waiting while the queue is full. Throws the first
  // failure of an earlier frame (HostError) instead of queueing.
  void write(std::unique_ptr<const PixelWorld> frame, std::filesystem::path file);

  // Waits until every queued frame is written, then throws the first
  // failure, if any.
  void finish();

  // Waits until every queued frame is written or has failed.
  void drain() { waitUntil(0); }

  // Frames whose files are complete under their final names.
  int framesWritten() const;

 private:
  using SharedFile = std::shared_ptr<const std::filesystem::path>;

  void writeOne(const PixelWorld& frame, const std::filesystem::path& file);
  // Runs on a worker thread; allocates nothing once the frame is written or
  // has failed, so a failure for memory is still counted and kept.
  void writeTask(const PixelWorld& frame, const SharedFile& file) noexcept;
  void waitUntil(std::size_t pendingAtMost);
  void throwFailure() const;

  WorkerPool& pool_;
  const std::size_t maxQueued_;
  const bool overwrite_;
  const PngSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t pending_ = 0;
  int written_ = 0;
  std::exception_ptr failure_;  // the first one, and the file it stopped
  SharedFile failedFile_;
};

}  // namespace drelix::host
