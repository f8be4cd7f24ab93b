// The names by which the process's own streams can be given as outputs,
// through the built command: any name of standard output is "-" (the file
// behind it is written, never replaced), /dev/stderr is standard error, and
// a standard output the command was started without takes no output file's
// place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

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

}  // namespace
