// Starting worker threads that the system may refuse: a process at its
// thread limit, or without memory for another thread, gets fewer of them,
// and the workers that did start share the work.
#pragma once

#include <algorithm>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "platform/fault_setting.h"
#include "platform/temporary_files.h"

namespace vh::platform {

// For tests, VAPORA_THREAD_FAULT=N makes the system refuse every thread after
// the first N of each StartThreads, as it does when it has no thread to give.
inline int ThreadsTheSystemGives() {
  static const int given = [] {
    const std::optional<int> n = FaultNumber("VAPORA_THREAD_FAULT");
    return n && *n >= 0 ? *n : std::numeric_limits<int>::max();
  }();
  return given;
}

// Starts work(0), work(1), ... on threads of their own, appended to threads,
// until n run or the system refuses one; returns how many started. Workers
// start with the ending signals held, so that the thread that writes and
// renames an output is the one that handles them: handled on a worker, a
// signal could let the rename go through before its handler removes the
// temporary.
template <typename Work>
int StartThreads(std::vector<std::thread>& threads, int n, const Work& work) {
  const EndingSignalsHeld held;
  int started = 0;
  try {
    threads.reserve(threads.size() + static_cast<std::size_t>(std::max(n, 0)));
    for (const int given = ThreadsTheSystemGives(); started < n && started < given; ++started) {
      threads.emplace_back(work, started);
    }
  } catch (const std::system_error&) {
    // refused: the threads that started share the work
  } catch (const std::bad_alloc&) {
  }
  return started;
}

}  // namespace vh::platform
