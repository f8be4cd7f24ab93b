// Every signal whose default is to end the process, arriving with the whole
// image written and only the rename left: the command ends by that signal,
// the old file is kept and nothing is left beside it. A signal the command
// was started with ignored (nohup) stays ignored: the command finishes.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <string>

#include "command/spawned_command.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;

class EndingSignals : public vapora_test::HostCommandTest {
 protected:
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      found.insert(entry.path().filename().string());
    }
    found.erase("stderr.txt");
    return found;
  }
};

TEST_F(EndingSignals, EachLeavesTheOldFileAndNothingElse) {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGXFSZ, SIGVTALRM}) {
    SCOPED_TRACE(strsignal(signal));
    write("out.png", "old image");
    const auto run = vapora_test::SpawnHost({"render", "-q", "--size", "8", "-o", path("out.png")},
                                            {"VAPORA_OUTPUT_FAULT=stop:end"}, -1, -1);
    vapora_test::Ended ended;
    ASSERT_TRUE(vapora_test::WaitUntilStopped(run, ended)) << ended.exitCode;
    ::kill(run.pid, signal);
    ::kill(run.pid, SIGCONT);
    ended = vapora_test::WaitUntilEnded(run);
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

}  // namespace
