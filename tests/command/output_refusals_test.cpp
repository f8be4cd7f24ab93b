// What the writer refuses, through the built command: names it cannot or
// must not write are refused before any work (the settings after them are
// never read), and a name that changes while the command works is never
// overwritten: one taken meanwhile with --no-clobber, a temporary swapped
// for a link to itself moved away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "command/spawned_command.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vapora_test::CommandResult;

class OutputRefusals : public vapora_test::HostCommandTest {
 protected:
  // The command stopped just before its final step, for the test to act.
  vapora_test::Spawned stoppedBeforeTheEnd(const std::vector<std::string>& arguments) const {
    const auto run = vapora_test::SpawnHost(arguments, {"VAPORA_OUTPUT_FAULT=stop:end"}, -1, -1);
    vapora_test::Ended ended;
    EXPECT_TRUE(vapora_test::WaitUntilStopped(run, ended)) << ended.exitCode;
    return run;
  }

  fs::path temporary() const {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind(".vapora-", 0) == 0) {
        return entry.path();
      }
    }
    return {};
  }
};

TEST_F(OutputRefusals, ANameThatCannotBeWrittenIsRefusedBeforeAnyWork) {
  fs::create_symlink("absent.png", dir_ / "dangling.png");
  // A socket file nobody listens on any more.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = path("socket.png");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(listener);
  // One with a name that fills the whole address, with no room for its end.
  const std::string longName = path("");
  const std::string longPath =
      longName + std::string(sizeof address.sun_path - longName.size() - 4, 's') + ".png";
  ASSERT_EQ(longPath.size(), sizeof address.sun_path);
  const int longListener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  std::memcpy(address.sun_path, longPath.data(), longPath.size());
  ASSERT_EQ(::bind(longListener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(longListener, 1), 0);
  const struct {
    std::string arguments;
    std::string error;
  } cases[] = {
      {"scene -o ''", "no file name"},
      {"render -o '" + longPath + "'", "File name too long"},
      {"render -n -o " + quoted("dangling.png"), "the file exists and is kept (no-clobber)"},
      {"render -o " + quoted("socket.png"), "Connection refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandResult r = host(c.arguments + " --set NO_SUCH_PARAMETER=1");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_THAT(r.err, StartsWith("vapora-host: error: cannot write"));
    EXPECT_THAT(r.err, HasSubstr(c.error));
  }
  ::close(longListener);
  EXPECT_FALSE(fs::exists(dir_ / "absent.png"));
  EXPECT_EQ(names(), (std::set<std::string>{"dangling.png", "socket.png",
                                            fs::path(longPath).filename().string()}));
}

TEST_F(OutputRefusals, NoClobberKeepsANameTakenMeanwhile) {
  // The shell waits until the command stops itself before its final step,
  // takes the name and lets the command go on.
  const CommandResult r = shell(
      "(VAPORA_OUTPUT_FAULT=stop:end " +
      vapora_test::HostLine("render -n -q --size 8 -o " + quoted("new.png")) +
      " & p=$!; until grep -q '^State:.*T' /proc/$p/status; do sleep 0.01; done; echo theirs > " +
      quoted("new.png") + "; kill -CONT $p; wait $p)");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_THAT(r.err, StartsWith("vapora-host: error: cannot write"));
  EXPECT_THAT(r.err, HasSubstr("the file exists and is kept (no-clobber)"));
  EXPECT_EQ(read("new.png"), "theirs\n");
  EXPECT_EQ(names(), std::set<std::string>{"new.png"});
}

// The temporary moved away and a link to it put in its place: the file the
// link reaches is the command's own, but the link must not become the
// user's file.
TEST_F(OutputRefusals, ATemporaryReplacedByALinkToItselfIsNotRenamed) {
  write("out.png", "old image");
  const auto run = stoppedBeforeTheEnd({"render", "-q", "--size", "8", "-o", path("out.png")});
  const fs::path made = temporary();
  ASSERT_FALSE(made.empty());
  fs::rename(made, dir_ / "moved");
  fs::create_symlink(dir_ / "moved", made);
  ::kill(run.pid, SIGCONT);
  const vapora_test::Ended ended = vapora_test::WaitUntilEnded(run);
  EXPECT_NE(ended.exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(dir_ / "out.png"));
  EXPECT_EQ(read("out.png"), "old image");
}

// The superuser may write a file whose only write bit is its group's; the
// bits count, not whose they are.
TEST_F(OutputRefusals, TheSuperuserReplacesAFileAnyoneMayWrite) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser writes by any write bit";
  }
  write("group.png", "old");
  fs::permissions(dir_ / "group.png", static_cast<fs::perms>(0464));
  const CommandResult r = host("render -q --size 8 -o " + quoted("group.png"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(read("group.png"), "old");
  EXPECT_EQ(fs::status(dir_ / "group.png").permissions(), static_cast<fs::perms>(0464));
}

}  // namespace
