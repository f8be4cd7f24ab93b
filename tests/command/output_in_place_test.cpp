// A file that a new one could not stand for is written in place, through the
// built command, as a shell's redirect would write it: the same file (its
// inode), with every name, its owner, group, mode and extended attributes;
// its old bytes copied beside it first, put back after a failure or an
// ending signal, or named when even that fails; refused before any work
// where no copy can be made. Every file a test touches is in its own folder.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "command/spawned_command.h"
#include "imageio/image_io.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using vapora_test::CommandResult;
using vapora_test::ReadFile;

constexpr const char* kRender = "render --size 24x16 -q -o ";
constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 4321;
// Longer than any image of the tests': a file not cut first would keep its end.
const std::string kOldImage(100000, 'o');

// What a redirect keeps of a file.
struct Kept {
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  nlink_t names = 0;
  std::map<std::string, std::string> attributes;

  bool operator==(const Kept&) const = default;
};

Kept KeptOf(const fs::path& file) {
  Kept kept;
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  kept.inode = st.st_ino;
  kept.owner = st.st_uid;
  kept.group = st.st_gid;
  kept.mode = st.st_mode & 07777;
  kept.names = st.st_nlink;
  char list[4096];
  const ssize_t size = ::listxattr(file.c_str(), list, sizeof list);
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(list + at)) + 1) {
    char value[4096];
    const ssize_t length = ::getxattr(file.c_str(), list + at, value, sizeof value);
    kept.attributes[list + at] = std::string(value, static_cast<std::size_t>(std::max(length, 0L)));
  }
  return kept;
}

bool SetAttribute(const fs::path& file, const std::string& name, const std::string& value) {
  return ::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// An access ACL that lets one more user read: in the file system's own
// form (version 2; tag, permissions, id per entry, in tag order).
std::string AclWithReader(std::uint32_t user) {
  std::string acl;
  const auto add = [&acl](auto value) {
    acl.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  add(std::uint32_t{2});
  const struct {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  } entries[] = {{0x01, 6, ~0u}, {0x02, 4, user}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 4, ~0u}};
  for (const auto& e : entries) {
    add(e.tag);
    add(e.permissions);
    add(e.id);
  }
  return acl;
}

class OutputInPlace : public vapora_test::HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    expected_ = rendered();
  }

  // The bytes of the test's render in a file of its own.
  std::string rendered() const {
    const std::string reference = path("reference.png");
    EXPECT_EQ(host(kRender + quoted("reference.png")).exitCode, 0);
    std::string bytes = read("reference.png");
    fs::remove(reference);
    return bytes;
  }

  // Renders out.png (its errors to stderr.txt), stopped just before its
  // commit while `cut` shortens a file, then lets the command end.
  vapora_test::Ended renderCutBeforeCommit(const std::function<void()>& cut) {
    const int err =
        ::open(path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto run = vapora_test::SpawnHost({"render", "-q", "--size", "64", "-o", path("out.png")},
                                            {"VAPORA_OUTPUT_FAULT=stop:end"}, -1, err);
    vapora_test::Ended ended;
    if (vapora_test::WaitUntilStopped(run, ended)) {
      cut();
      ::kill(run.pid, SIGCONT);
      ended = vapora_test::WaitUntilEnded(run);
    } else {
      ADD_FAILURE() << "the command did not stop before its commit: " << ended.exitCode;
    }
    ::close(err);
    return ended;
  }

  static bool CanSwitchUsers() {
    return ::geteuid() == 0 && vapora_test::RunShell("command -v setpriv >/dev/null").exitCode == 0;
  }

  // A line run as the user nobody, in the groups given.
  static std::string AsNobody(const std::string& groups, const std::string& line) {
    return "setpriv --reuid nobody --regid nogroup " +
           (groups.empty() ? std::string("--clear-groups") : "--groups " + groups) + " " + line;
  }

  // The names in a folder, hidden ones too.
  static std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  std::string expected_;
};

// Each case is a file that a new one put in its place would lose something
// of (before, the rename gave it away, or failed after the render): the
// command writes the new bytes into it and keeps all the rest.
TEST_F(OutputInPlace, AFileANewOneCouldNotStandForIsWrittenInPlaceWithAllItHad) {
  const bool switching = CanSwitchUsers();
  const struct Case {
    std::string what;
    bool asNobody;
    std::string groups;                              // nobody's, for the command
    std::function<bool(const fs::path& file)> make;  // false: the system cannot make the case
    bool sticky = false;
    bool renamed = false;  // a new file can be all the old one was
  } cases[] = {
      {"a file of two names", false, "",
       [](const fs::path& file) {
         fs::create_hard_link(file, file.parent_path() / "other.png");
         return true;
       }},
      {"another owner's group-writable file, written by a member of its group", true,
       std::to_string(kOtherGroup),
       [](const fs::path& file) {
         return ::chown(file.c_str(), kOtherUser, kOtherGroup) == 0 &&
                ::chmod(file.c_str(), 0664) == 0;
       }},
      {"the user's own file of a group not the user's, in a set-group-ID folder of another", true,
       "",
       [](const fs::path& file) {
         return ::chmod(file.parent_path().c_str(), 02777) == 0 &&
                ::chown(file.c_str(), 65534, kOtherGroup) == 0 && ::chmod(file.c_str(), 0640) == 0;
       }},
      {"another user's file in a sticky folder", true, "",
       [](const fs::path& file) { return ::chmod(file.c_str(), 0666) == 0; }, true},
      {"an extended attribute the user may not give a new file", true, "",
       [](const fs::path& file) {
         return ::chown(file.c_str(), 65534, 65534) == 0 &&
                SetAttribute(file, "security.vapora_test", "label");
       }},
      {"the user's own file of another group of the user's, renamed over", true,
       std::to_string(kOtherGroup),
       [](const fs::path& file) {
         return ::chown(file.c_str(), 65534, kOtherGroup) == 0 && ::chmod(file.c_str(), 0640) == 0;
       },
       false, true},
      {"the user's own file of the group its set-group-ID folder gives, renamed over", true, "",
       [](const fs::path& file) {
         const fs::path folder = file.parent_path();
         return ::chown(folder.c_str(), 0, kOtherGroup) == 0 &&
                ::chmod(folder.c_str(), 02777) == 0 &&
                ::chown(file.c_str(), 65534, kOtherGroup) == 0 && ::chmod(file.c_str(), 0640) == 0;
       },
       false, true},
  };
  // Only the owner passes, and the folders of the cases are open to nobody.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asNobody && !switching) {
      std::printf("skipped (needs root and setpriv): %s\n", c.what.c_str());
      continue;
    }
    const fs::path folder = dir_ / ("case" + std::to_string(++number));
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all | (c.sticky ? fs::perms::sticky_bit : fs::perms::none));
    const fs::path file = folder / "out.png";
    std::ofstream(file) << kOldImage;
    if (!c.make(file)) {
      std::printf("skipped (the system cannot make it: %s): %s\n", std::strerror(errno),
                  c.what.c_str());
      continue;
    }
    const Kept before = KeptOf(file);
    const std::set<std::string> names = NamesIn(folder);
    const std::string line =
        vapora_test::HostLine(kRender + std::string("'") + file.string() + "'");
    const CommandResult r = shell(c.asNobody ? AsNobody(c.groups, line) : line);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(file), expected_);
    Kept after = KeptOf(file);
    EXPECT_EQ(after.inode != before.inode, c.renamed);
    after.inode = before.inode;
    EXPECT_EQ(after, before);
    EXPECT_EQ(NamesIn(folder), names);  // the copy of the old bytes is gone
    if (fs::exists(folder / "other.png")) {
      EXPECT_EQ(ReadFile(folder / "other.png"), expected_);
    }
  }
  fs::permissions(dir_, fs::perms::owner_all);
}

// Attributes a new file can be given go with it: the one-step replacement
// stays for them (another inode), keeping a user's name, an ACL and a file
// capability (which the change of owner clears, so it is given again after
// it); and a new file has none the old one lacked, though its folder's
// default ACL gives the temporary one.
TEST_F(OutputInPlace, ANewFileGetsTheExtendedAttributesOfTheOneItReplaces) {
  write("out.png", "old image");
  if (!SetAttribute(path("out.png"), "user.vapora", "kept")) {
    GTEST_SKIP() << "the test folder's file system keeps no extended attributes ("
                 << std::strerror(errno) << ")";
  }
  const bool acls =
      SetAttribute(path("out.png"), "system.posix_acl_access", AclWithReader(kOtherUser));
  if (!acls) {
    std::printf("no ACLs here (%s)\n", std::strerror(errno));
  }
  // Version 2, one permitted capability (CAP_NET_BIND_SERVICE).
  const std::uint32_t capability[] = {0x02000000u, 1u << 10, 0, 0, 0};
  if (!SetAttribute(path("out.png"), "security.capability",
                    std::string(reinterpret_cast<const char*>(capability), sizeof capability))) {
    std::printf("no file capabilities here (%s)\n", std::strerror(errno));
  }
  const Kept before = KeptOf(dir_ / "out.png");
  CommandResult r = host(kRender + quoted("out.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Kept after = KeptOf(dir_ / "out.png");
  EXPECT_NE(after.inode, before.inode);
  EXPECT_EQ(after.attributes, before.attributes);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(read("out.png"), expected_);
  EXPECT_EQ(names(), std::set<std::string>{"out.png"});

  if (!acls) {
    return;
  }
  fs::create_directory(dir_ / "shared");
  write("shared/plain.png", "old image");
  ASSERT_TRUE(SetAttribute(dir_ / "shared", "system.posix_acl_default", AclWithReader(kOtherUser)));
  r = host(kRender + quoted("shared/plain.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(KeptOf(dir_ / "shared/plain.png").attributes, (std::map<std::string, std::string>{}));
}

// A file bind-mounted onto the name (a container's -v out.png:/out.png)
// from another file system, in a mount namespace of the test's own: before,
// "Device or resource busy" after the render. The new bytes reach the
// mounted file, copied there and back across the two file systems.
TEST_F(OutputInPlace, ABindMountedFileIsWrittenInPlace) {
  if (::geteuid() != 0 || shell("unshare -m true").exitCode != 0) {
    GTEST_SKIP() << "needs root and unshare";
  }
  fs::create_directory(dir_ / "volume");
  write("out.png", "under the mount");
  const std::string render = vapora_test::HostLine(kRender + quoted("out.png"));
  const std::string inside =
      "mount -t tmpfs tmpfs " + quoted("volume") + " && echo old > " +
      quoted("volume/mounted.png") + " && mount --bind " + quoted("volume/mounted.png") + " " +
      quoted("out.png") + " && " + render + " && cat " + quoted("volume/mounted.png") + " > " +
      quoted("seen.png") + " && ls -A " + quoted("volume") + " > " + quoted("names.txt") +
      // Failing midway, with the fault switch's disk that stays full: the
      // copy made across the file systems holds the old bytes.
      " && echo old > " + quoted("volume/mounted.png") + " && VAPORA_OUTPUT_FAULT=full:100 " +
      render + " 2> " + quoted("failed.txt");
  const CommandResult r = shell("unshare -m sh -c \"" + inside + "\"");
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_EQ(read("seen.png"), expected_);
  EXPECT_EQ(read("names.txt"), "mounted.png\n");
  EXPECT_EQ(read("out.png"), "under the mount");
  std::smatch kept;
  const std::string failed = read("failed.txt");
  ASSERT_TRUE(std::regex_search(failed, kept, std::regex("kept in '[^']*/(\\.vapora-\\w{6})'")))
      << failed;
  EXPECT_EQ(read(kept[1].str()), "old\n");
  EXPECT_EQ(names(), (std::set<std::string>{"failed.txt", kept[1].str(), "names.txt", "out.png",
                                            "seen.png", "volume"}));
}

// A real full disk, a small tmpfs in a mount namespace of the test's own:
// with room for the copy but not for the image, the write fails midway and
// the old bytes come back under both names; with no room for the copy, the
// command refuses before it renders, saying why.
TEST_F(OutputInPlace, OnAFullDiskTheOldBytesComeBackOrTheWriteIsRefusedFirst) {
  if (::geteuid() != 0 || shell("unshare -m true").exitCode != 0) {
    GTEST_SKIP() << "needs root and unshare";
  }
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  fs::create_directory(dir_ / "disk");
  const struct {
    std::size_t oldBytes;
    int exitCode;
    std::string error;
  } cases[] = {
      {300000, 4, "disk/out.exr': No space left on device\n"},
      {700000, 4,
       "disk/out.exr': it has 2 names (hard links), so it is written in place, which needs a "
       "copy of its old bytes beside it: there is no room for it (No space left on device)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldBytes);
    std::string old(c.oldBytes, '\0');
    for (std::size_t i = 0; i < old.size(); ++i) {
      old[i] = static_cast<char>(i * 7 + i / 251);
    }
    write("old.bin", old);
    // An uncompressed 512 x 512 image of about 2 MB fills the 1 MiB disk.
    const std::string render = vapora_test::HostLine(
        "render --size 512 --exr-compression none -o " + quoted("disk/out.exr"));
    const std::string inside =
        "mount -t tmpfs -o size=1m tmpfs " + quoted("disk") + " && cp " + quoted("old.bin") + " " +
        quoted("disk/out.exr") + " && ln " + quoted("disk/out.exr") + " " +
        quoted("disk/other.exr") + " && " + render + " > " + quoted("report.txt") +
        "; rc=\\$?; cat " + quoted("disk/out.exr") + " > " + quoted("out.after") + "; cat " +
        quoted("disk/other.exr") + " > " + quoted("other.after") + "; ls -A " + quoted("disk") +
        " > " + quoted("names.after") + "; exit \\$rc";
    const CommandResult r = shell("unshare -m sh -c \"" + inside + "\"");
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_THAT(r.err, HasSubstr(c.error));
    EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(read("out.after") == old);
    EXPECT_TRUE(read("other.after") == old);
    EXPECT_EQ(read("names.after"), "other.exr\nout.exr\n");
    if (c.oldBytes == 700000) {
      EXPECT_EQ(read("report.txt"), "");  // refused before the render
    }
  }
}

// Where the old bytes cannot be put back either (the fault switch's disk
// stays full), the copy stays and the one line of the failure names it, for
// an image and for a scene alike.
TEST_F(OutputInPlace, AFailureThatCannotPutTheOldBytesBackNamesTheirCopy) {
  const struct {
    std::string fault;
    std::string arguments;
    std::string file;
  } cases[] = {
      {"full:0", kRender, "out.png"},
      {"full:100", kRender, "out.png"},
      {"full:10", "scene -o ", "out.json"},
      {"full:100", kRender, "out.exr"},  // failed in the codec, before the commit
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault + " " + c.arguments + c.file);
    if (c.file == "out.exr" && !vh::img::OpenExrAvailable()) {
      continue;
    }
    const fs::path folder = dir_ / ("case" + std::to_string(++number));
    fs::create_directory(folder);
    std::ofstream(folder / c.file) << "old bytes";
    fs::create_hard_link(folder / c.file, folder / "other");
    const CommandResult r =
        shell("VAPORA_OUTPUT_FAULT=" + c.fault + " " +
              vapora_test::HostLine(c.arguments + "'" + (folder / c.file).string() + "'"));
    EXPECT_EQ(r.exitCode, 4);
    std::smatch kept;
    ASSERT_TRUE(std::regex_match(r.err, kept,
                                 std::regex("vapora-host: error: cannot (write|save) '[^']*': No "
                                            "space left on device; its old bytes are kept in "
                                            "'([^']*/(\\.vapora-[A-Za-z0-9]{6}))'\n")))
        << r.err;
    EXPECT_EQ(ReadFile(kept[2].str()), "old bytes");
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{c.file, "other", kept[3].str()}));
  }
}

// An ending signal while the file is half written puts the old bytes back
// from the copy before the signal takes its course; only SIGKILL, which
// nothing can handle, leaves them in the copy.
TEST_F(OutputInPlace, ASignalDuringAnInPlaceWritePutsTheOldBytesBack) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  write("out.exr", "old image");
  fs::create_hard_link(dir_ / "out.exr", dir_ / "other.exr");
  for (const std::string moment : {"stop:300000", "stop:end"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGRTMIN, SIGKILL}) {
      SCOPED_TRACE(moment + " signal " + std::to_string(signal));
      const auto run = vapora_test::SpawnHost(
          {"render", "-q", "--size", "256", "--exr-compression", "none", "-o", path("out.exr")},
          {"VAPORA_OUTPUT_FAULT=" + moment}, -1, -1);
      vapora_test::Ended ended;
      ASSERT_TRUE(vapora_test::WaitUntilStopped(run, ended)) << ended.exitCode;
      EXPECT_GE(fs::file_size(dir_ / "out.exr"), 262144u);  // in the middle of the write indeed
      ended = vapora_test::SignalWhileStopped(run, signal);
      EXPECT_EQ(ended.signal, signal);
      std::set<std::string> left = names();
      if (signal == SIGKILL) {
        ASSERT_EQ(left.size(), 3u);
        left.erase("out.exr");
        left.erase("other.exr");
        EXPECT_EQ(read(*left.begin()), "old image");
        fs::remove(dir_ / *left.begin());
        write("out.exr", "old image");  // as the user would put it back
        continue;
      }
      EXPECT_EQ(left, (std::set<std::string>{"other.exr", "out.exr"}));
      EXPECT_EQ(read("out.exr"), "old image");
      EXPECT_EQ(read("other.exr"), "old image");
    }
  }
}

// When a signal's handler cannot put the old bytes back (here their copy
// was moved away), it leaves what is at the copy's name and names the file
// and the copy in one line, escaped like every other message although the
// handler cannot escape them.
TEST_F(OutputInPlace, AHandlerThatCannotPutTheOldBytesBackNamesThemInOneEscapedLine) {
  const fs::path folder = dir_ / "\x1b[31mred\nline";
  fs::create_directory(folder);
  const fs::path file = folder / "out.exr";
  std::ofstream(file) << "old image";
  fs::create_hard_link(file, folder / "other.exr");
  const int err =
      ::open(path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto run = vapora_test::SpawnHost(
      {"render", "-q", "--size", "256", "--exr-compression", "none", "-o", file.string()},
      {"VAPORA_OUTPUT_FAULT=stop:300000"}, -1, err);
  vapora_test::Ended ended;
  ASSERT_TRUE(vapora_test::WaitUntilStopped(run, ended)) << ended.exitCode;
  std::string copy;
  for (const std::string& name : NamesIn(folder)) {
    if (name.rfind(".vapora-", 0) == 0) {
      copy = name;
    }
  }
  ASSERT_FALSE(copy.empty());
  // What now stands at the copy's name cannot be read, and must be left.
  fs::rename(folder / copy, dir_ / "moved-copy");
  fs::create_symlink(dir_ / "nowhere", folder / copy);
  ended = vapora_test::SignalWhileStopped(run, SIGTERM);
  ::close(err);
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(ReadFile(dir_ / "moved-copy"), "old image");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / copy)));
  const std::string said = read("stderr.txt");
  EXPECT_EQ(said, "vapora-host: the old bytes of '" + path("") +
                      "\\x1b[31mred\\x0aline/out.exr' are kept in '" + path("") +
                      "\\x1b[31mred\\x0aline/" + copy + "'\n");
}

// Another writer cuts the file once every byte is written (the command
// stopped just before its commit): the command fails rather than take the
// cut file as whole, and puts the old bytes back.
TEST_F(OutputInPlace, AFileCutWhileItIsWrittenIsNotTakenAsWhole) {
  write("out.png", "old image");
  fs::create_hard_link(dir_ / "out.png", dir_ / "other.png");
  const vapora_test::Ended ended =
      renderCutBeforeCommit([this] { fs::resize_file(dir_ / "out.png", 100); });
  EXPECT_EQ(ended.exitCode, 4);
  EXPECT_THAT(read("stderr.txt"), HasSubstr("out.png': the file came out shorter than written\n"));
  EXPECT_EQ(read("out.png"), "old image");
  EXPECT_EQ(read("other.png"), "old image");
  EXPECT_EQ(names(), (std::set<std::string>{"other.png", "out.png"}));
}

// The same for a file replaced by a rename: its temporary, cut before the
// rename, is not put in the old file's place.
TEST_F(OutputInPlace, ATemporaryCutWhileItIsWrittenIsNotRenamedIntoPlace) {
  write("out.png", "old image");
  const vapora_test::Ended ended = renderCutBeforeCommit([this] {
    std::vector<std::string> temporaries;
    for (const std::string& name : NamesIn(dir_)) {
      if (name.rfind(".vapora-", 0) == 0) {
        temporaries.push_back(name);
      }
    }
    ASSERT_EQ(temporaries.size(), 1u);
    fs::resize_file(dir_ / temporaries[0], 100);
  });
  EXPECT_EQ(ended.exitCode, 4);
  EXPECT_THAT(read("stderr.txt"), HasSubstr("out.png': the file came out shorter than written\n"));
  EXPECT_EQ(read("out.png"), "old image");
  EXPECT_EQ(names(), std::set<std::string>{"out.png"});
}

// No copy of the old bytes can be made in a folder the user may not write,
// nor of a file the user may write but not read (a redirect needs neither):
// refused before the render, saying why it would be written in place and
// why that cannot be done.
TEST_F(OutputInPlace, WhereNoCopyCanBeMadeTheFileIsRefusedBeforeAnyWork) {
  if (!CanSwitchUsers()) {
    GTEST_SKIP() << "needs root and setpriv";
  }
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
  const struct {
    std::string folder;
    fs::perms folderMode;
    fs::perms fileMode;
    std::string why;
    std::string reason;
  } cases[] = {
      {"closed", fs::perms::owner_all | fs::perms::others_exec,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
           fs::perms::others_write,
       "it has 2 names (hard links)", "the folder is not writable (Permission denied)"},
      {"open", fs::perms::all,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write,
       "it has 2 names (hard links)", "the file is not readable (Permission denied)"},
      {"sticky", fs::perms::all | fs::perms::sticky_bit,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write,
       "it is another user's file in a sticky folder",
       "the file is not readable (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::create_directory(dir_ / c.folder);
    fs::permissions(dir_ / c.folder, c.folderMode);
    const std::string file = c.folder + "/out.png";
    write(file, "old image");
    fs::permissions(dir_ / file, c.fileMode);
    if (c.folder != "sticky") {
      fs::create_hard_link(dir_ / file, dir_ / c.folder / "other.png");
    }
    const CommandResult r =
        shell(AsNobody("", vapora_test::HostLine("render --size 8 -o " + quoted(file))));
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_THAT(r.err, HasSubstr(file + "': " + c.why +
                                 ", so it is written in place, which needs a copy of its old "
                                 "bytes beside it: " +
                                 c.reason));
    EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.out, "");  // no report: nothing was rendered
    EXPECT_EQ(read(file), "old image");
    std::set<std::string> expected = {"out.png"};
    if (c.folder != "sticky") {
      expected.insert("other.png");
    }
    EXPECT_EQ(NamesIn(dir_ / c.folder), expected);
  }
  fs::permissions(dir_, fs::perms::owner_all);
}

}  // namespace
