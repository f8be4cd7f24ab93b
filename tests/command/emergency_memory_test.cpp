// The command's allocation functions with the memory exhausted, in a child
// process whose address space is filled first: a handler's copy of an
// exception's text still succeeds, and nothing else is rescued.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/sanitizers.h"

namespace {

constexpr bool kReplaced = !VAPORA_TEST_ASAN && !VAPORA_TEST_TSAN;

// What the child found, as its exit code.
enum Outcome : int {
  kAllAsExpected = 0,
  kCouldNotExhaust = 10,
  kHandlerCopyFailed,
  kOrdinaryAllocationRescued,
  kLargeAllocationRescued,
};

// Leaves the process with no memory for even a small allocation.
bool ExhaustMemory() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) {
    return false;
  }
  // A little above what the process maps already (statm counts pages).
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  const bool read = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
  if (statm != nullptr) {
    std::fclose(statm);
  }
  if (!read) {
    return false;
  }
  limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                   (static_cast<rlim_t>(64) << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) {
    return false;
  }
  // Large blocks first, then every small size, which takes the blocks freed
  // earlier that the allocator keeps by size. Kept through a volatile, so
  // that the compiler cannot drop the unused allocations as successes.
  void* volatile kept = nullptr;
  const auto takeAll = [&kept](std::size_t bytes) {
    for (;;) {
      kept = std::malloc(bytes);
      if (kept == nullptr) {
        return;
      }
    }
  };
  for (std::size_t bytes = std::size_t{1} << 24; bytes > 4096; bytes /= 2) {
    takeAll(bytes);
  }
  for (std::size_t bytes = 4096; bytes >= 8; bytes -= 8) {
    takeAll(bytes);
  }
  kept = std::malloc(16);
  return kept == nullptr;
}

// Where an allocation's address goes, so that the compiler keeps it.
const void* volatile g_seen = nullptr;

// A copy of an exception's text, as a library's handler makes one.
bool CopyText(const std::exception& e) {
  try {
    const std::string copy = std::string(e.what()) + ", and more than fits in place";
    g_seen = copy.data();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int RunWithMemoryExhausted() {
  if (!ExhaustMemory()) {
    return kCouldNotExhaust;
  }
  try {
    throw std::runtime_error("a failure whose text a handler copies");
  } catch (const std::exception& e) {
    if (!CopyText(e)) {
      return kHandlerCopyFailed;
    }
    // As large as the command's whole pool (256 KiB): more than is left.
    try {
      std::vector<char> large(std::size_t{256} << 10);
      g_seen = large.data();
      return kLargeAllocationRescued;
    } catch (const std::bad_alloc&) {
    }
    // What was refused is still there for the next handler.
    if (!CopyText(e)) {
      return kHandlerCopyFailed;
    }
  }
  try {
    std::string ordinary(200, 'x');
    g_seen = ordinary.data();
    return kOrdinaryAllocationRescued;
  } catch (const std::bad_alloc&) {
  }
  return kAllAsExpected;
}

TEST(EmergencyMemory, OnlyAHandlersCopyIsServedWhenMemoryIsGone) {
  if (!kReplaced) {
    GTEST_SKIP() << "a sanitizer build keeps the sanitizer's allocation functions";
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::_exit(RunWithMemoryExhausted());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kAllAsExpected);
}

}  // namespace
