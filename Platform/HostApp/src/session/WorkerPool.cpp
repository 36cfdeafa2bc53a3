#include "HostApp/WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "HostApp/HostError.h"

namespace drelix::host {

WorkerPool::WorkerPool(int threads) {
  const int count = std::max(threads, 1);
  threads_.reserve(static_cast<std::size_t>(count));
  // No destructor runs for a half-built pool: the threads already started
  // must end here, whatever stopped the others, or destroying them aborts
  // the process.
  try {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error& e) {
    stop();
    // The system says EAGAIN both for its limit on threads and for memory.
    const bool eitherLimit = e.code() == std::errc::resource_unavailable_try_again;
    throw HostError("cannot start " + std::to_string(count) +
                    " worker threads: " + e.code().message() +
                    (eitherLimit ? " (too many threads, or too little memory)" : "") +
                    "; try fewer with --threads");
  } catch (...) {
    stop();
    throw;
  }
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    reads_.clear();
    writes_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::submitRead(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reads_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::submitWrite(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  pthread_setname_np(pthread_self(), "drelix-worker");  // tells them apart in top and perf
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !reads_.empty() || !writes_.empty(); });
      if (stopping_) return;
      std::deque<std::function<void()>>& queue = reads_.empty() ? writes_ : reads_;
      task = std::move(queue.front());
      queue.pop_front();
    }
    task();
  }
}

int defaultThreadCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, 256u));
}

}  // namespace drelix::host
