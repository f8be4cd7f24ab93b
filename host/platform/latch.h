// A single-use countdown with std::latch's operations. libstdc++'s
// std::latch waits through its atomic-wait pool, which with MinGW-w64's GCC 12
// misses wake-ups and hangs; a mutex and a condition variable do not.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vh::platform {

class Latch {
 public:
  explicit Latch(std::ptrdiff_t count) : count_(count) {}
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;

  void count_down(std::ptrdiff_t n = 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ -= n;
    if (count_ <= 0) {
      zero_.notify_all();
    }
  }

  bool try_wait() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ <= 0;
  }

  void wait() const {
    std::unique_lock<std::mutex> lock(mutex_);
    zero_.wait(lock, [this] { return count_ <= 0; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable zero_;
  std::ptrdiff_t count_;
};

}  // namespace vh::platform
