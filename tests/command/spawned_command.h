// The built vapora-host started directly (no shell), so that a test can give
// it chosen descriptors and environment, see it stop itself (the output
// fault switch's "stop:N") and send it signals.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace vapora_test {

struct Spawned {
  pid_t pid = -1;
};

struct Ended {
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;
};

// Starts vapora-host with arguments; its standard output and error (and
// input) go to the descriptors given (-1: inherited); extra "NAME=VALUE" entries join the
// environment. Every signal starts at its default whatever the test runner
// ignores, and the command dumps no core: SIGQUIT's would land in
// ctest's working folder.
inline Spawned SpawnHost(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, int out, int err,
                         int in = -1) {
  std::vector<std::string> argv = {VAPORA_TEST_HOST_EXE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) {
    args.push_back(a.data());
  }
  args.push_back(nullptr);
  std::vector<std::string> env(environment);
  for (char** e = environ; *e != nullptr; ++e) {
    env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in, 0);
  }
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  }
  if (err >= 0) {
    posix_spawn_file_actions_adddup2(&actions, err, 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // The child takes its limits from this process as it starts.
  rlimit core{};
  const bool coreLimitKnown = ::getrlimit(RLIMIT_CORE, &core) == 0;
  if (coreLimitKnown) {
    rlimit noCore = core;
    noCore.rlim_cur = 0;
    EXPECT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  }
  Spawned spawned;
  EXPECT_EQ(posix_spawn(&spawned.pid, args[0], &actions, &attributes, args.data(), envp.data()), 0);
  if (coreLimitKnown) {
    ::setrlimit(RLIMIT_CORE, &core);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

// True once the command stopped itself; false if it ended first.
inline bool WaitUntilStopped(const Spawned& spawned, Ended& ended) {
  int status = 0;
  if (waitpid(spawned.pid, &status, WUNTRACED) != spawned.pid) {
    return false;
  }
  if (WIFSTOPPED(status)) {
    return true;
  }
  ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return false;
}

inline Ended WaitUntilEnded(const Spawned& spawned) {
  Ended ended;
  int status = 0;
  if (waitpid(spawned.pid, &status, 0) == spawned.pid) {
    ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return ended;
}

// Sends a command that stopped itself the signal, lets it go on and waits
// for its end. A real-time signal is refused (EAGAIN) while the user's queue
// of pending signals is full; it is sent again then, since what is under test
// is what the command does once the signal reaches it.
inline Ended SignalWhileStopped(const Spawned& spawned, int signal) {
  int sent = ::kill(spawned.pid, signal);
  for (int tries = 0; sent != 0 && errno == EAGAIN && tries < 1000; ++tries) {
    ::usleep(1000);
    sent = ::kill(spawned.pid, signal);
  }
  EXPECT_EQ(sent, 0) << "signal " << signal << " not sent: " << std::strerror(errno);
  ::kill(spawned.pid, SIGCONT);
  return WaitUntilEnded(spawned);
}

}  // namespace vapora_test
