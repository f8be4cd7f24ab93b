// Every signal whose default is to end the process, arriving with the whole
// image written and only the rename left: the command ends by that signal,
// the old file is kept and nothing is left beside it. A signal the command
// was started with ignored (nohup) stays ignored: the command finishes.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "command/spawned_command.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;

class EndingSignals : public vapora_test::HostCommandTest {};

TEST_F(EndingSignals, EachLeavesTheOldFileAndNothingElse) {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGXFSZ, SIGVTALRM}) {
    SCOPED_TRACE(strsignal(signal));
    write("out.png", "old image");
    const auto run = vapora_test::SpawnHost({"render", "-q", "--size", "8", "-o", path("out.png")},
                                            {"VAPORA_OUTPUT_FAULT=stop:end"}, -1, -1);
    vapora_test::Ended ended;
    ASSERT_TRUE(vapora_test::WaitUntilStopped(run, ended)) << ended.exitCode;
    ended = vapora_test::SignalWhileStopped(run, signal);
    EXPECT_EQ(ended.signal, signal);
    EXPECT_EQ(read("out.png"), "old image");
    EXPECT_EQ(names(), std::set<std::string>{"out.png"});
  }
}

TEST_F(EndingSignals, OneIgnoredOnPurposeStaysIgnored) {
  for (const std::string signal : {"HUP", "TERM", "PIPE"}) {
    SCOPED_TRACE(signal);
    write("out.png", "old image");
    // The shell starts the command with the signal ignored, waits until it
    // stops itself before the rename, then sends the signal.
    const vapora_test::CommandResult r =
        shell("(trap '' " + signal + "; VAPORA_OUTPUT_FAULT=stop:end " +
              vapora_test::HostLine("render -q --size 8 -o " + quoted("out.png")) +
              " & p=$!; until grep -q '^State:.*T' /proc/$p/status; do sleep 0.01; done; kill -" +
              signal + " $p; kill -CONT $p; wait $p)");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(read("out.png"), "old image");
    EXPECT_EQ(names(), std::set<std::string>{"out.png"});
  }
}

// A child process of the command's, in its state.
struct Child {
  pid_t pid = 0;
  char state = 0;
};

Child ChildOf(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    long ppid = 0;
    if (stat >> pid >> name >> state >> ppid && ppid == parent) {
      return {static_cast<pid_t>(std::stol(pid)), state[0]};
    }
  }
  return {};
}

// The whole-command bench's child commands stop themselves before their
// final step (the output fault switch reaches them too); a signal to the
// bench then ends the stopped child as well, and leaves nothing behind.
TEST_F(EndingSignals, EndTheStoppedChildCommandToo) {
  const auto run =
      vapora_test::SpawnHost({"bench", "--commands", "--sizes", "16", "--threads", "1", "--repeat",
                              "1", "--json", path("figures.json")},
                             {"TMPDIR=" + dir_.string(), "VAPORA_OUTPUT_FAULT=stop:end"}, -1, -1);
  Child child;
  for (int i = 0; i < 3000 && child.state != 'T'; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    child = ChildOf(run.pid);
  }
  ASSERT_EQ(child.state, 'T');
  ::kill(run.pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 1000 && (ended = ::waitpid(run.pid, &status, WNOHANG)) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {  // still waiting for the child: end both, and fail
    ::kill(child.pid, SIGKILL);
    ::kill(run.pid, SIGKILL);
    ::waitpid(run.pid, &status, 0);
    FAIL() << "the command did not end its stopped child";
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_NE(::kill(child.pid, 0), 0);  // gone, and reaped
  EXPECT_EQ(names(), std::set<std::string>{});
}

}  // namespace
