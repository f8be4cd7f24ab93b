// The names by which the process's own streams can be given as outputs,
// and the streams a command writes to, through the built command: any name
// of standard output is "-" (the file behind it is written, never
// replaced), /dev/stderr is standard error, a standard output the command
// was started without takes no output file's place; and a FIFO whose
// reader left ends the write.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "command/spawned_command.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vapora_test::CommandResult;

class OutputNames : public vapora_test::HostCommandTest {
 protected:
  ino_t inode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(path(name).c_str(), &st), 0);
    return st.st_ino;
  }
};

TEST_F(OutputNames, EveryNameOfStandardOutputWritesTheFileBehindIt) {
  for (const std::string name : {"/proc/self/fd/1", "/proc/thread-self/fd/1", "/dev/fd/1"}) {
    SCOPED_TRACE(name);
    write("out.png", "");
    const ino_t before = inode("out.png");
    const CommandResult r =
        host("render --size 8 --format png -o " + name + " > " + quoted("out.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(inode("out.png"), before);  // written, not replaced
    EXPECT_EQ(read("out.png").substr(0, 4), "\x89PNG");
    EXPECT_THAT(r.err, HasSubstr("8x8"));  // the report moved out of the image's way
  }
}

TEST_F(OutputNames, DevStderrIsStandardError) {
  const CommandResult r =
      host("render --size 8 --format png -o /dev/stderr > " + quoted("out.txt"));
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err.substr(0, 4), "\x89PNG");  // the image, on standard error
  EXPECT_THAT(read("out.txt"), StartsWith("/dev/stderr: 8x8"));
}

// Started with standard output closed, the command must not write its
// report into the output file that would otherwise take descriptor 1.
TEST_F(OutputNames, AClosedStandardOutputTakesNoOutputFilesPlace) {
  const CommandResult r = host("render --size 8 -o " + quoted("a.png") + " >&-");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_THAT(r.err, StartsWith("vapora-host: error: cannot write standard output"));
  EXPECT_EQ(shell("pngcheck -q " + quoted("a.png")).exitCode, 0);
}

// Ends the command if it has not ended by itself in ten seconds: true when
// it had, with its wait status in status.
bool EndsBySelf(pid_t pid, int& status) {
  for (int i = 0; i < 1000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

TEST_F(OutputNames, AFifoWhoseReaderLeftEndsTheWrite) {
  ASSERT_EQ(::mkfifo(path("out.png").c_str(), 0600), 0);
  // The reader takes a few bytes and goes; the image is far larger than the
  // pipe holds.
  const CommandResult reader = shell("(head -c 100 " + quoted("out.png") + " > /dev/null &)");
  ASSERT_EQ(reader.exitCode, 0);
  const auto run = vapora_test::SpawnHost(
      {"render", "-q", "--size", "512", "--bits", "16", "--png-level", "0", "-o", path("out.png")},
      {}, -1, -1);
  int status = 0;
  ASSERT_TRUE(EndsBySelf(run.pid, status)) << "the command still writes to a FIFO nobody reads";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE);
}

}  // namespace
