// A pool of threads that runs job after job: every part once, part 0 on the
// calling thread, and as many parts at the same time as it has threads.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, EveryPartOfEveryJobRunsOnceThePartZeroOnTheCaller) {
  vh::platform::WorkerPool pool(4);
  const std::thread::id caller = std::this_thread::get_id();
  for (const int parts : {1, 2, 4, 3, 9, 64, 1}) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
    std::thread::id first;
    pool.run(parts, [&](int k) {
      runs[static_cast<std::size_t>(k)].fetch_add(1);
      if (k == 0) {
        first = std::this_thread::get_id();
      }
    });
    for (int k = 0; k < parts; ++k) {
      EXPECT_EQ(runs[static_cast<std::size_t>(k)].load(), 1) << parts << " parts, part " << k;
    }
    EXPECT_EQ(first, caller);
  }
}

// The parts of a job may wait for one another, as the one that writes waits
// for those that make the text: up to reserve() of them all run at once.
TEST(WorkerPool, ThePartsItReservesRunAtTheSameTime) {
  vh::platform::WorkerPool pool(4);
  for (const int parts : {2, 4, 3, 1}) {
    const int together = pool.reserve(parts);
    ASSERT_EQ(together, parts) << "the system refused a thread";
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    pool.run(together, [&](int) {
      std::unique_lock<std::mutex> lock(mutex);
      ++waiting;
      arrived.notify_all();
      arrived.wait(lock, [&] { return waiting == together; });
    });
    EXPECT_EQ(waiting, together);
  }
  EXPECT_EQ(pool.reserve(100), 4) << "no more than its most";
}

}  // namespace
