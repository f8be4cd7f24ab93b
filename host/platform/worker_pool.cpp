/*
 * Shares out one job at a time through counters under a single mutex: run() publishes the job and
 * wakes the threads, then it and every serve() loop draw parts through take(). One condition
 * variable announces new jobs, the last part's return and the end, hence notify_all.
 */
#include "platform/worker_pool.h"

#include <algorithm>

#include "platform/thread_start.h"
#include "platform/usable_cores.h"

namespace vh::platform {

WorkerPool::WorkerPool(int most) : most_(std::max(most > 0 ? most : UsableCores(), 1)) {}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

int WorkerPool::reserve(int parts) {
  const int wanted = std::min(parts, most_) - 1;
  const int have = static_cast<int>(threads_.size());
  if (wanted > have) {
    StartThreads(threads_, wanted - have, [this](int) { serve(); });
  }
  return std::clamp(parts, 1, static_cast<int>(threads_.size()) + 1);
}

void WorkerPool::run(int parts, const std::function<void(int)>& work) {
  if (parts <= 0) {
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  work_ = &work;
  parts_ = parts;
  // Part 0 is the caller's: with parts = 3, threads draw 1 and 2 while left_ starts at 3.
  next_ = 1;
  left_ = parts;
  ++job_;
  lock.unlock();
  changed_.notify_all();
  // Each thread started now takes parts at once, while the next one starts.
  reserve(parts);
  work(0);
  lock.lock();
  --left_;
  take(lock);
  changed_.wait(lock, [this] { return left_ == 0; });
  work_ = nullptr;
}

// Runs the parts of the current job that no thread has taken yet.
void WorkerPool::take(std::unique_lock<std::mutex>& lock) {
  while (next_ < parts_) {
    const int part = next_++;
    const std::function<void(int)>& work = *work_;
    // The job outlives the unlock, since run() waits for this part's count in left_.
    lock.unlock();
    work(part);
    lock.lock();
    if (--left_ == 0) {
      changed_.notify_all();
    }
  }
}

void WorkerPool::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A thread started after run() published its job finds job_ already past 0 and joins in without
  // a notification.
  std::uint64_t seen = 0;
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || job_ != seen; });
    if (ending_) {
      return;
    }
    seen = job_;
    take(lock);
  }
}

}  // namespace vh::platform
