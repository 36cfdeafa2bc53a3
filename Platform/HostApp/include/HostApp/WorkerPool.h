#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace drelix::host {

// Threads that read input frames and write output frames beside the render
// thread. Reads go first: the render thread may be waiting for one, while a
// write only has to be done before the render ends. Tasks must not throw.
// The destructor drops the tasks not yet started and waits for the running
// ones.
class WorkerPool {
 public:
  // Threads the system will not start are a HostError.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submitRead(std::function<void()> task);
  void submitWrite(std::function<void()> task);
  int threads() const { return static_cast<int>(threads_.size()); }

 private:
  void work();
  // Drops the tasks not yet started and joins every thread.
  void stop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> reads_;
  std::deque<std::function<void()>> writes_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Threads to use by default: one per hardware thread.
int defaultThreadCount();

}  // namespace drelix::host
