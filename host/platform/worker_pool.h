// Threads started once and given one job after another, so that a command
// made of several parallel steps starts its threads once. A job is parts
// run at the same time, part 0 on the calling thread; the threads are
// started as the first job that needs them asks, up to the pool's most.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vh::platform {

class WorkerPool {
 public:
  // `most` threads at most, the calling thread counted; 0: every core the
  // process may use.
  explicit WorkerPool(int most = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int most() const { return most_; }

  // Starts threads until `parts` run at once (at most most()) and answers
  // how many of them do: fewer where the system refuses a thread.
  int reserve(int parts);

  // Runs work(0) ... work(parts - 1) and returns when every one returned.
  // Up to reserve(parts) of them run at the same time, each on a thread of
  // its own; the rest run after them. work must not throw.
  void run(int parts, const std::function<void(int)>& work);

 private:
  void take(std::unique_lock<std::mutex>& lock);
  void serve();

  const int most_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void(int)>* work_ = nullptr;
  int parts_ = 0;
  int next_ = 0;  // the next part to take
  int left_ = 0;  // parts not yet returned
  std::uint64_t job_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vh::platform
