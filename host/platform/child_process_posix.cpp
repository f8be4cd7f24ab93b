/*
 * Spawns a program with its standard output on a pipe, collects that output until the pipe closes,
 * then takes its exit status and resource usage. The order matters: the child is guarded while the
 * ending signals are held, read to the end, waited for without being reaped, forgotten, and then
 * reaped. Reading comes before waiting because a child that fills the pipe would block and not
 * exit.
 */
#if !defined(_WIN32)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/child_process.h"
#include "platform/temporary_files.h"

extern char** environ;

namespace vh::platform {

ChildRun RunChild(const std::vector<std::string>& argv) {
  ChildRun run;
  if (argv.empty()) {
    run.error = "no program to run";
    return run;
  }
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    run.error = std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The actions run in the child in the order added, so the write end is copied to descriptor 1
  // before the original is closed.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) {
    // The pointers borrow the strings of `argv`, which outlive the spawn.
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = 0;
  {
    // Guarded from its first moment, the child starts with the signals as
    // they were.
    const EndingSignalsHeld held;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &held.before());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // posix_spawn returns its error number, which is why the message below comes from `spawned`
    // and not errno.
    spawned = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned == 0) {
      GuardChild(pid);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or read would not report the end of the output.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    run.error = std::strerror(spawned);
    return run;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);
  // Ended, but kept as it is until forgotten, so that a signal meanwhile
  // is not passed on to another process of the same id.
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  ForgetChild();
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and gives the usage of this child, not a total over earlier ones.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      run.error = std::strerror(errno);
      return run;
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#if defined(__APPLE__)
  run.peakKilobytes = usage.ru_maxrss / 1024;  // bytes there
#else
  run.peakKilobytes = usage.ru_maxrss;
#endif
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace vh::platform

#endif
