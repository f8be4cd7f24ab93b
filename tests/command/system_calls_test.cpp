// The system calls that put an output file in place, seen from outside the
// built command: a library preloaded into it (fixtures/syscall_shim.c)
// records every call on the writer's temporary and its folder, and fails one
// of them on demand. Before the command reports success the data and the
// mode are on the disk, the name is in place and the folder flushed; any
// call that fails fails the command with its reason, keeps the old file and
// leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "imageio/image_io.h"
#include "support/host_command.h"
#include "support/sanitizers.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vapora_test::CommandResult;

class SystemCalls : public vapora_test::HostCommandTest {
 protected:
  void SetUp() override {
#if !defined(__linux__)
    GTEST_SKIP() << "the system call recorder is built for Linux only";
#endif
    if (VAPORA_TEST_ASAN) {
      GTEST_SKIP() << "the sanitizer's interceptors, in the command itself, take the calls first";
    }
    HostCommandTest::SetUp();
    log_ = dir_ / "calls.log";
  }

  // Built beside the command's bin/ folder.
  static std::string Shim() {
    return (fs::path(VAPORA_TEST_HOST_EXE).parent_path().parent_path() / "test_fixtures" /
            "syscall_shim.so")
        .string();
  }

  // The shell's words that run arguments in the test's folder with the
  // recorder, and the call named by fail (if any) failing.
  std::string tracedLine(const std::string& arguments, const std::string& fail = "",
                         const std::string& watched = "") const {
    std::string line = "cd " + quoted("") + " && umask 022 && VAPORA_SHIM_WATCH='" + watched + "' ";
    line += "LD_PRELOAD='" + Shim() + "' ";
    line += "VAPORA_SHIM_LOG='" + log_.string() + "' ";
    if (!fail.empty()) {
      line += "VAPORA_SHIM_FAIL=" + fail + " ";
    }
    return line + vapora_test::HostLine(arguments);
  }
  CommandResult traced(const std::string& arguments, const std::string& fail = "") const {
    return shell(tracedLine(arguments, fail));
  }

  // The recorded calls, the temporary's own name written T and the test's
  // folder D; the log is then cleared.
  std::vector<std::string> calls() {
    std::vector<std::string> lines = vapora_test::Lines(vapora_test::ReadFile(log_));
    fs::remove(log_);
    std::string temporary;
    for (std::string& line : lines) {
      for (std::size_t at; (at = line.find("/./")) != std::string::npos;) {
        line.erase(at, 2);  // "./name" made absolute
      }
      if (const std::size_t at = line.find("/.vapora-");
          at != std::string::npos && temporary.empty()) {
        temporary = line.substr(at + 1, line.find_first_of(" /", at + 1) - at - 1);
      }
    }
    for (std::string& line : lines) {
      for (const auto& [from, to] :
           {std::pair{temporary, std::string("T")}, std::pair{dir_.string(), std::string("D")}}) {
        for (std::size_t at; !from.empty() && (at = line.find(from)) != std::string::npos;) {
          line.replace(at, from.size(), to);
        }
      }
    }
    return lines;
  }

  std::set<std::string> names() const {
    std::set<std::string> found = HostCommandTest::names();
    found.erase("calls.log");
    return found;
  }

  fs::path log_;
};

constexpr const char* kSmall = "--size 24x16 -q";

// The order is the promise: mode and data flushed before the rename (or the
// link of --no-clobber), the folder after it, the temporary in the folder of
// the file it replaces, even through a link from elsewhere.
TEST_F(SystemCalls, DataModeAndNameReachTheDiskInOrderBeforeSuccess) {
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("sub/target.png", dir_ / "link.png");
  const struct {
    std::string arguments;
    std::string before;  // a file made first: its mode, or a link
    std::vector<std::string> calls;
  } cases[] = {
      {"render " + std::string(kSmall) + " -o new.png",
       "",
       {"fchmod D/T 644", "fsync D/T", "close D/T", "rename D/T D/new.png", "fsync D"}},
      {"render " + std::string(kSmall) + " -o " + quoted("old.png"),
       "old.png 4750",
       {"fchmod D/T 4750", "fsync D/T", "close D/T", "rename D/T D/old.png", "fsync D"}},
      {"render " + std::string(kSmall) + " -o link.png",
       "sub/target.png 600",
       {"fchmod D/sub/T 600", "fsync D/sub/T", "close D/sub/T", "rename D/sub/T D/sub/target.png",
        "fsync D/sub"}},
      {"render -n " + std::string(kSmall) + " -o fresh.png",
       "",
       {"fchmod D/T 644", "fsync D/T", "close D/T", "link D/T D/fresh.png", "unlink D/T",
        "fsync D"}},
      {"scene -o scene.json",
       "scene.json 640",
       {"fchmod D/T 640", "fsync D/T", "close D/T", "rename D/T D/scene.json", "fsync D"}},
      {"render --size 8 -q -o picture.exr",
       "",
       {"fchmod D/T 644", "fsync D/T", "close D/T", "rename D/T D/picture.exr", "fsync D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    if (c.arguments.find(".exr") != std::string::npos && !vh::img::OpenExrAvailable()) {
      continue;
    }
    if (!c.before.empty()) {
      const std::string name = c.before.substr(0, c.before.find(' '));
      write(name, "old");
      fs::permissions(dir_ / name, static_cast<fs::perms>(
                                       std::stoi(c.before.substr(name.size() + 1), nullptr, 8)));
    }
    const CommandResult r = traced(c.arguments);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> seen = calls();
    EXPECT_EQ(seen, c.calls);
  }
  struct stat st {};
  ASSERT_EQ(::stat(path("old.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04750u);  // set-id bits too
}

// Each call that can fail as a disk or file system does: the command says
// why in one line and fails, the old file stays as it was and nothing is
// left beside it. Giving the file its old owner may fail without harm, and
// so may flushing the folder once the file is in place.
TEST_F(SystemCalls, EveryFailingCallFailsTheCommandAndKeepsTheOldFile) {
  const struct {
    std::string call;
    std::string reason;  // "" when the command succeeds all the same
  } cases[] = {
      {"mkostemp", "Input/output error"},
      {"write", "Input/output error"},
      {"fchmod", "Input/output error"},
      {"fsync", "Input/output error"},
      {"fstat", "its temporary file was replaced while it was written"},
      {"close", "Input/output error"},
      {"rename", "Input/output error"},
      {"fchown", ""},
      {"fsync-folder", ""},
  };
  for (const std::string target : {"keep.png", "keep.exr", "keep.json"}) {
    const std::string arguments =
        (target == "keep.json" ? "scene -o " : "render --size 24x16 -q -o ") + quoted(target);
    if (target == "keep.exr" && !vh::img::OpenExrAvailable()) {
      continue;
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(arguments + " with " + c.call + " failing");
      write(target, "old");
      fs::permissions(dir_ / target, fs::perms::owner_read | fs::perms::owner_write);
      const CommandResult r = traced(arguments, c.call);
      fs::remove(log_);
      if (c.reason.empty()) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(read(target), "old");
        EXPECT_EQ(fs::status(dir_ / target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
      } else {
        EXPECT_NE(r.exitCode, 0);
        // In the writer's words, not the library's that carried it.
        EXPECT_THAT(r.err, StartsWith("vapora-host: error: cannot "));
        EXPECT_THAT(r.err, ::testing::EndsWith(quoted(target) + ": " + c.reason + "\n"));
        EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(read(target), "old");
      }
      EXPECT_EQ(names(), std::set<std::string>{target});
      fs::remove(dir_ / target);
    }
  }
  // With --no-clobber the last step links the new name.
  const CommandResult r = traced("render -n " + std::string(kSmall) + " -o fresh.png", "link");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_THAT(r.err, HasSubstr("Input/output error"));
  EXPECT_EQ(names(), std::set<std::string>{});
}

// Written in place (a file of two names), the copy of the old bytes is on
// the disk, name and all, before the file is cut, and goes only once the
// new bytes are flushed. A write that fails puts the old bytes back; a copy
// that cannot be flushed or closed refuses the file before any work.
TEST_F(SystemCalls, AFileWrittenInPlaceHasTheCopyOfItsOldBytesOnTheDiskFirst) {
  const std::string arguments = "render " + std::string(kSmall) + " -o out.png";
  const auto start = [this] {
    fs::remove(dir_ / "out.png");
    fs::remove(dir_ / "other.png");
    write("out.png", "old image");
    fs::create_hard_link(dir_ / "out.png", dir_ / "other.png");
  };
  start();
  const CommandResult written = shell(tracedLine(arguments, "", path("out.png")));
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"fsync D/T", "close D/T", "fsync D", "ftruncate D/out.png 0",
                                      "fsync D/out.png", "close D/out.png", "unlink D/T"}));
  EXPECT_EQ(read("other.png"), read("out.png"));

  const struct {
    std::string call;
    std::string reason;
  } cases[] = {
      {"write", "out.png': Input/output error\n"},
      {"fsync",
       "out.png': it has 2 names (hard links), so it is written in place, which needs a "
       "copy of its old bytes beside it: Input/output error\n"},
      {"close",
       "out.png': it has 2 names (hard links), so it is written in place, which needs a "
       "copy of its old bytes beside it: Input/output error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call + " failing");
    start();
    const CommandResult r = shell(tracedLine(arguments, c.call, path("out.png")));
    fs::remove(log_);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_THAT(r.err, ::testing::EndsWith(c.reason));
    EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(read("out.png"), "old image");
    EXPECT_EQ(read("other.png"), "old image");
    EXPECT_EQ(names(), (std::set<std::string>{"other.png", "out.png"}));
  }
}

// A FIFO is written through and closed, and checked: a failed close fails
// the command, and after a failed write the reader gets no more bytes (no
// image with a hole in it; the image is several write blocks long).
TEST_F(SystemCalls, AFifoIsClosedAndGetsNothingAfterAFailure) {
  ASSERT_EQ(::mkfifo(path("out.png").c_str(), 0600), 0);
  const struct {
    std::string fail;
    std::string reason;
  } cases[] = {{"", ""}, {"close", "Input/output error"}, {"write-once", "Input/output error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    const CommandResult r =
        shell("(cat " + quoted("out.png") + " > " + quoted("read.bin") + " & " +
              tracedLine("render -q --size 512 --bits 16 --png-level 0 -o out.png", c.fail,
                         path("out.png")) +
              "; status=$?; wait; exit $status)");
    const std::vector<std::string> seen = calls();
    if (c.reason.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(seen, std::vector<std::string>{"close D/out.png"});
      EXPECT_EQ(read("read.bin").substr(1, 3), "PNG");
    } else {
      EXPECT_NE(r.exitCode, 0);
      EXPECT_THAT(r.err, HasSubstr(c.reason));
    }
    if (c.fail == "write-once") {
      EXPECT_EQ(read("read.bin").size(), 0u);
    }
  }
}

// The whole-command bench starts a command per run while its own figures
// file is open: no child holds the temporary's descriptor.
TEST_F(SystemCalls, ChildCommandsInheritNoTemporary) {
  const CommandResult r = traced("bench --commands --sizes 16 --threads 1 --repeat 1 -q --json " +
                                 quoted("figures.json") + " >/dev/null");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& line : calls()) {
    EXPECT_THAT(line, ::testing::Not(StartsWith("inherited"))) << line;
  }
}

}  // namespace
