#include "platform/temporary_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/message_text.h"

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vh::platform {

namespace {

// Fixed storage: the signal handler may neither allocate nor lock.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};  // path holds a file to remove
  std::atomic<bool> folder{false};
  std::atomic<int> restoreInto{-1};  // the descriptor its bytes go back into
  char path[4096] = {};
  // The line a handler writes when it cannot put the old bytes back, with
  // the names escaped beforehand: a handler cannot make the escapes itself.
  char shownTarget[4096] = {};
  char shownPath[4096] = {};
};

Slot g_slots[16];
std::atomic<long> g_child{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<long>::is_always_lock_free);

// Every signal whose default action ends the process, the real-time ones
// too, but those that report a fault of the program itself (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT): after such a fault the
// table of files to remove may be what the fault wrote over, and a wrong
// name must never be removed.
#if defined(_WIN32)
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM, SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGIO,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGLOST)
    SIGLOST,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
};
#endif

// Each ending signal once: the named ones, then the real-time ones, whose
// numbers the C library tells at run time.
template <typename Act>
void ForEachEndingSignal(const Act& act) {
  for (const int signal : kEndingSignals) {
    act(signal);
  }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    act(signal);
  }
#endif
}

void Say(const char* text) {
#if defined(_WIN32)
  (void)::_write(2, text, static_cast<unsigned int>(std::strlen(text)));
#else
  (void)::write(2, text, std::strlen(text));
#endif
}

// Only calls a signal handler may make, and no memory but the stack.
bool PutBack(const char* backup, int into) {
#if defined(_WIN32)
  (void)backup;
  (void)into;
  return false;
#else
  const int from = ::open(backup, O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    return false;
  }
  bool whole = ::ftruncate(into, 0) == 0;
  char buffer[16384];
  for (off_t at = 0; whole;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      whole = n == 0 && ::fsync(into) == 0;
      break;
    }
    for (ssize_t done = 0; whole && done < n;) {
      const ssize_t m =
          ::pwrite(into, buffer + done, static_cast<std::size_t>(n - done), at + done);
      if (m < 0 && errno == EINTR) {
        continue;
      }
      whole = m > 0;
      done += m > 0 ? m : 0;
    }
    at += n;
  }
  ::close(from);
  return whole;
#endif
}

void RemoveGuardedFiles() {
  const int saved = errno;
  // The files first, then the folders they were in.
  for (const bool folders : {false, true}) {
    for (Slot& slot : g_slots) {
      if (slot.folder.load() == folders && slot.armed.exchange(false)) {
        if (const int into = slot.restoreInto.load(); into >= 0 && !PutBack(slot.path, into)) {
          Say("vapora-host: the old bytes of '");
          Say(slot.shownTarget);
          Say("' are kept in '");
          Say(slot.shownPath);
          Say("'\n");
          continue;
        }
#if defined(_WIN32)
        if (folders) {
          ::_rmdir(slot.path);
        } else {
          ::_unlink(slot.path);
        }
#else
        if (folders) {
          ::rmdir(slot.path);
        } else {
          ::unlink(slot.path);
        }
#endif
      }
    }
  }
  errno = saved;
}

void EndChild(int signal) {
#if defined(_WIN32)
  (void)signal;
#else
  const int saved = errno;
  if (const pid_t child = static_cast<pid_t>(g_child.exchange(0)); child > 0) {
    ::kill(child, signal);
    ::kill(child, SIGCONT);  // a stopped child would never act on it
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  errno = saved;
#endif
}

void OnEndingSignal(int signal) {
  EndChild(signal);
  RemoveGuardedFiles();
  // Blocked until this handler returns, the signal then ends the process
  // as it would have without the handler.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

bool LeftAtDefault(int signal) {
#if defined(_WIN32)
  const auto previous = std::signal(signal, SIG_DFL);
  std::signal(signal, previous);
  return previous == SIG_DFL;
#else
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_DFL;
#endif
}

void InstallHandlers() {
  std::atexit(RemoveGuardedFiles);
  ForEachEndingSignal([](int signal) {
    // A signal ignored on purpose (nohup) or handled by someone else stays so.
    if (LeftAtDefault(signal)) {
      std::signal(signal, OnEndingSignal);
    }
  });
}

void EnsureHandlers() {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
}

int Guard(const std::string& path, bool folder) {
  EnsureHandlers();
  if (path.size() >= sizeof g_slots[0].path) {
    return -1;
  }
  for (int i = 0; i < static_cast<int>(std::size(g_slots)); ++i) {
    bool expected = false;
    if (g_slots[i].taken.compare_exchange_strong(expected, true)) {
      std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
      g_slots[i].folder.store(folder);
      g_slots[i].restoreInto.store(-1);  // a plain temporary until told otherwise
      g_slots[i].armed.store(true);
      return i;
    }
  }
  return -1;
}

}  // namespace

int GuardTemporary(const std::string& path) {
  return Guard(path, false);
}

int GuardTemporaryFolder(const std::string& path) {
  return Guard(path, true);
}

void ForgetTemporary(int handle) {
  if (handle >= 0 && handle < static_cast<int>(std::size(g_slots))) {
    g_slots[handle].armed.store(false);
    g_slots[handle].restoreInto.store(-1);
    g_slots[handle].taken.store(false);
  }
}

void GuardAsBackup(int handle, int fd, const std::string& target) {
  if (handle < 0 || handle >= static_cast<int>(std::size(g_slots))) {
    return;
  }
  Slot& slot = g_slots[handle];
  const auto keep = [](char(&into)[4096], const std::string& text) {
    const std::size_t length = std::min(text.size(), sizeof into - 1);
    std::memcpy(into, text.data(), length);
    into[length] = '\0';
  };
  keep(slot.shownTarget, EscapedForMessage(target));
  keep(slot.shownPath, EscapedForMessage(slot.path));
  slot.restoreInto.store(fd);  // after the name: a handler may read it from now on
}

void BackupNoLongerNeeded(int handle) {
  if (handle >= 0 && handle < static_cast<int>(std::size(g_slots))) {
    g_slots[handle].restoreInto.store(-1);
  }
}

void GuardChild(long pid) {
  EnsureHandlers();
  g_child.store(pid);
}

void ForgetChild() {
  g_child.store(0);
}

#if defined(_WIN32)
EndingSignalsHeld::EndingSignalsHeld() = default;
EndingSignalsHeld::~EndingSignalsHeld() = default;
#else
EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  ForEachEndingSignal([&ending](int signal) { sigaddset(&ending, signal); });
  pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
#endif

}  // namespace vh::platform
