// Every kind of place the command's output can go, through the built
// command: a regular file is replaced in one step with its mode (and owner)
// kept, a link's target replaced, a FIFO, socket or terminal written to and
// left as it is, standard output written; and a failure, a full disk, a
// swapped temporary or a signal at any moment of the write leaves the old
// file exactly as it was and nothing beside it. Every file a test touches is
// in its own folder.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command/spawned_command.h"
#include "imageio/image_io.h"
#include "support/host_command.h"
#include "support/sanitizers.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vapora_test::CommandResult;
using vapora_test::ReadFile;

constexpr const char* kSmall = "--size 24x16 -q";

class OutputFiles : public vapora_test::HostCommandTest {
 protected:
  // Every name in the folder but the captured streams.

  // The bytes the command writes for this render into a regular file.
  std::string rendered(const std::string& options) const {
    const std::string reference = path("reference.png");
    EXPECT_EQ(host("render " + options + " -o '" + reference + "'").exitCode, 0);
    std::string bytes = ReadFile(reference);
    fs::remove(reference);
    return bytes;
  }

  // Runs with the output fault switch set.
  CommandResult faulty(const std::string& fault, const std::string& arguments) const {
    return shell("VAPORA_OUTPUT_FAULT=" + fault + " " + vapora_test::HostLine(arguments));
  }

  int open(const std::string& name, int flags) const {
    return ::open(path(name).c_str(), flags | O_CLOEXEC, 0644);
  }
};

TEST_F(OutputFiles, ARegularFileIsReplacedWholeAndANewOneMade) {
  ASSERT_EQ(host("render " + std::string(kSmall) + " -o " + quoted("a.png")).exitCode, 0);
  const std::string first = read("a.png");
  const CommandResult r = host("render --size 24x16 -q --set VAPORA_SCALE=2 -o " + quoted("a.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(read("a.png"), first);
  EXPECT_EQ(names(), std::set<std::string>{"a.png"});
  std::string error;
  EXPECT_TRUE(vh::img::ReadImage(dir_ / "a.png", error)) << error;
}

TEST_F(OutputFiles, ANewFileHasTheUmasksModeAndAReplacedOneKeepsItsModeAndOwner) {
  ASSERT_EQ(shell("umask 027; " + vapora_test::HostLine("scene -o " + quoted("new.json"))).exitCode,
            0);
  EXPECT_EQ(fs::status(dir_ / "new.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  for (const mode_t mode : {0600, 0640, 0664, 0755}) {
    SCOPED_TRACE(mode);
    write("kept.png", "old");
    ASSERT_EQ(::chmod(path("kept.png").c_str(), mode), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(path("kept.png").c_str(), 1234, 5678), 0);
    }
    ASSERT_EQ(host("render " + std::string(kSmall) + " -o " + quoted("kept.png")).exitCode, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path("kept.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_NE(read("kept.png"), "old");
  }
}

TEST_F(OutputFiles, AFileTheUserMayNotWriteOrReplaceIsRefusedBeforeAnyWork) {
  write("readonly.png", "read-only");
  ASSERT_EQ(::chmod(path("readonly.png").c_str(), 0444), 0);
  write("taken.json", "taken");
  fs::create_directory(dir_ / "folder.png");
  const struct {
    std::string arguments;
    std::string error;
    int exitCode = 4;  // the output cannot be written; 2: the name asks for the wrong thing
  } cases[] = {
      {"render -o " + quoted("readonly.png"), "the file is read-only"},
      {"render -n -o " + quoted("readonly.png"), "exists"},
      {"scene --no-clobber -o " + quoted("taken.json"), "the file exists and is kept"},
      {"render -o " + quoted("folder.png"), "is a folder"},
      // The output is refused before the scene and its settings are even read.
      {"render -o " + quoted("nodir/a.png") + " --set NO_SUCH_PARAMETER=1",
       "No such file or directory"},
      {"render -o " + quoted("a.jpg") + " --set NO_SUCH_PARAMETER=1", "unknown image format", 2},
      {"render -o " + quoted("a.json"), "a .json name is for a scene file", 2},
      {"sweep --vary VAPORA_SCALE=1:2:2 -o " + quoted("a.json"), "a .json name is for a scene", 2},
      {"scene -o " + quoted("picture.png"), "a .png name is for an image", 2},
      {"press VAPORA_BUTTON_ABOUT -o " + quoted("picture.EXR"), "a .exr name is for an image", 2},
      {"render --format exr -o " + quoted("a.png"), "the name says png, --format says exr", 2},
      {"scene --format png -o -", "scene files are json", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandResult r = host(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_THAT(r.err, StartsWith("vapora-host: error: "));
    EXPECT_THAT(r.err, HasSubstr(c.error));
    EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
  }
  EXPECT_EQ(read("readonly.png"), "read-only");
  EXPECT_EQ(read("taken.json"), "taken");
  EXPECT_EQ(names(), (std::set<std::string>{"folder.png", "readonly.png", "taken.json"}));
}

TEST_F(OutputFiles, NoClobberWritesANewFile) {
  ASSERT_EQ(host("render -n " + std::string(kSmall) + " -o " + quoted("new.png")).exitCode, 0);
  EXPECT_EQ(read("new.png"), rendered(kSmall));
  EXPECT_EQ(names(), std::set<std::string>{"new.png"});
}

TEST_F(OutputFiles, ALinkIsFollowedItsTargetReplacedAndTheLinkKept) {
  fs::create_directory(dir_ / "sub");
  write("sub/target.png", "old");
  fs::create_symlink("sub/target.png", dir_ / "link.png");    // relative
  fs::create_symlink(dir_ / "link.png", dir_ / "chain.png");  // to a link
  fs::create_symlink("sub/absent.png", dir_ / "dangling.png");
  const std::string expected = rendered(kSmall);
  for (const char* link : {"link.png", "chain.png", "dangling.png"}) {
    SCOPED_TRACE(link);
    write("sub/target.png", "old");
    const CommandResult r = host("render " + std::string(kSmall) + " -o " + quoted(link));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_EQ(read(link), expected);  // through the link: its target
  }
  EXPECT_EQ(read("sub/absent.png"), expected);
  EXPECT_EQ(names(), (std::set<std::string>{"chain.png", "dangling.png", "link.png", "sub"}));
}

TEST_F(OutputFiles, ALongNameWorks) {
  const std::string name = std::string(240, 'n') + ".png";
  const CommandResult r = host("render " + std::string(kSmall) + " -o " + quoted(name));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(names(), std::set<std::string>{name});
}

TEST_F(OutputFiles, AFifoAndASocketAreWrittenToAndStayWhatTheyAre) {
  const std::string expected = rendered(kSmall);
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::string fromFifo;
  std::atomic<bool> fifoRead = false;
  std::thread reader([&] {
    fromFifo = ReadFile(dir_ / "fifo");
    fifoRead = true;
  });
  CommandResult r = host("render --format png " + std::string(kSmall) + " -o " + quoted("fifo"));
  // A command that failed before opening the FIFO leaves the reader waiting
  // for a writer; one of the test's own ends the wait, and the test fails.
  while (!fifoRead) {
    const int writer = open("fifo", O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
      ::close(writer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reader.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(fromFifo, expected);
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));

  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string fromSocket;
  std::thread acceptor([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;) {
      fromSocket.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(peer);
  });
  r = host("render --format png " + std::string(kSmall) + " -o " + quoted("socket"));
  // The same for a command that never connected: a connection of the test's
  // own, behind the command's if there was one, ends the acceptor's wait.
  const int knock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ::connect(knock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(knock);
  acceptor.join();
  ::close(listener);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(fromSocket, expected);
  EXPECT_TRUE(fs::is_socket(dir_ / "socket"));
  EXPECT_EQ(names(), (std::set<std::string>{"fifo", "socket"}));
}

// A terminal of the test's own making, reached through a link in its folder.
// Image bytes would garble a terminal by whatever name it is given: standard
// output, a link to the terminal's device, /dev/stderr or /dev/fd/0 that end
// at it (before, only standard output was checked). A scene, which is text,
// may go to one.
TEST_F(OutputFiles, NoImageGoesToATerminalByAnyName) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  fs::create_symlink(terminal, dir_ / "tty");

  const struct {
    std::string output;
    std::string reason;
  } cases[] = {
      {"-", "standard output is a terminal"},
      {path("tty"), "it is a terminal"},
      {"/dev/stderr", "it is a terminal"},
      {"/dev/fd/0", "it is a terminal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    // Standard input, output and error are all the terminal.
    const auto run =
        vapora_test::SpawnHost({"render", "-q", "--size", "8", "--format", "png", "-o", c.output},
                               {}, slave, slave, slave);
    const vapora_test::Ended ended = vapora_test::WaitUntilEnded(run);
    EXPECT_EQ(ended.exitCode, 4);
    std::string shown;
    char buffer[4096];
    pollfd ready{master, POLLIN, 0};
    while (::poll(&ready, 1, 100) == 1) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_THAT(shown, HasSubstr(c.reason));
    EXPECT_EQ(shown.find("PNG"), std::string::npos) << "image bytes reached the terminal";
  }
  EXPECT_TRUE(fs::is_character_file(terminal));

  const CommandResult scene = host("scene -o " + quoted("tty"));
  EXPECT_EQ(scene.exitCode, 0) << scene.err;
  ::close(slave);
  ::close(master);
}

TEST_F(OutputFiles, DashIsStandardOutputForImagesAndScenes) {
  const struct {
    std::string arguments;
    std::string file;
  } cases[] = {
      {"render " + std::string(kSmall), "a.png"},
      {"render --format exr " + std::string(kSmall), "a.exr"},
      {"render --bits 16 " + std::string(kSmall), "a.png"},
      {"sweep -q --cell 16 --vary VAPORA_SCALE=1:2:2", "a.png"},
      {"scene --set VAPORA_SCALE=2", "a.json"},
      {"press VAPORA_BUTTON_ALPHA_COPY", "a.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    if (c.file == "a.exr" && !vh::img::OpenExrAvailable()) {
      continue;
    }
    const CommandResult file = host(c.arguments + " -o " + quoted(c.file));
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const CommandResult piped = host(c.arguments + " -o -");
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, read(c.file));
    fs::remove(dir_ / c.file);
  }
  // The report moves to standard error, out of the image's way; -q has none.
  const CommandResult r = host("render --size 24x16 -o -");
  EXPECT_THAT(r.err, HasSubstr("standard output: 24x16"));
  EXPECT_EQ(host("render " + std::string(kSmall) + " -o -").err, "");
  EXPECT_TRUE(names().empty());
}

// Standard output named as a file, or through a link to that name, is "-":
// the bytes alone on it, the report on standard error.
TEST_F(OutputFiles, StandardOutputByAnyNameIsDash) {
  fs::create_symlink("/dev/stdout", dir_ / "link");
  const CommandResult dash = host("scene -o -");
  ASSERT_EQ(dash.exitCode, 0) << dash.err;
  EXPECT_EQ(dash.err, "wrote the scene to standard output\n");
  for (const std::string& name :
       {std::string("/dev/stdout"), std::string("/dev/fd/1"), path("link")}) {
    SCOPED_TRACE(name);
    const CommandResult r = host("scene -o '" + name + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, dash.out);
    EXPECT_EQ(r.err, "wrote " + name + "\n");
  }
  EXPECT_EQ(names(), std::set<std::string>{"link"});
}

// With --json -, both benches keep their table off standard output. The
// whole commands' folder goes in the test's own.
TEST_F(OutputFiles, BenchFiguresOnStandardOutputAreTheJsonAlone) {
  for (const std::string mode : {"", "--commands "}) {
    SCOPED_TRACE(mode);
    const CommandResult r =
        vapora_test::RunShell("TMPDIR=" + quoted("") + " '" + VAPORA_TEST_HOST_EXE + "' bench " +
                                  mode + "--sizes 8 --threads 1 --repeat 1 -q --json -",
                              dir_ / "stderr.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;
    EXPECT_THAT(r.err, HasSubstr("size"));
  }
  EXPECT_TRUE(names().empty());
}

// The fault switch stands in for a full disk: the first write past the
// byte count fails with ENOSPC, wherever in the file that falls.
// The PNG encoder's fault switch fails one strip while the worker holding
// the strip before it waits for that failure: before, that worker gave up
// its strip unmarked and the writer waited for it for ever. Every strip of
// a 1024-pixel image (seven) in turn.
TEST_F(OutputFiles, AStripThatFailsEndsThePngWriteAndKeepsTheOldFile) {
  write("out.png", "old image");
  for (int strip = 1; strip < 7; ++strip) {
    SCOPED_TRACE("strip " + std::to_string(strip));
    const CommandResult r =
        shell("VAPORA_PNG_FAULT=" + std::to_string(strip) + " timeout 60 " +
              vapora_test::HostLine("render -q --threads 4 --size 1024 -o " + quoted("out.png")));
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_THAT(r.err, HasSubstr("out.png': out of memory"));
    EXPECT_EQ(read("out.png"), "old image");
    EXPECT_EQ(names(), std::set<std::string>{"out.png"});
  }
}

// The same for the OpenEXR ZIP writer's blocks: the first, one in the
// middle and the last of a 1024-line image (64 blocks), and single lines.
TEST_F(OutputFiles, ABlockThatFailsEndsTheExrWriteAndKeepsTheOldFile) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  write("out.exr", "old image");
  const struct {
    int block;
    std::string compression;
  } cases[] = {{1, "zip"}, {2, "zip"}, {37, "zip"}, {63, "zip"}, {500, "zips"}, {1023, "zips"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compression + " block " + std::to_string(c.block));
    const CommandResult r =
        shell("VAPORA_EXR_FAULT=" + std::to_string(c.block) + " timeout 60 " +
              vapora_test::HostLine("render -q --threads 4 --size 1024 --exr-compression " +
                                    c.compression + " -o " + quoted("out.exr")));
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_THAT(r.err, HasSubstr("out.exr': out of memory"));
    EXPECT_EQ(read("out.exr"), "old image");
    EXPECT_EQ(names(), std::set<std::string>{"out.exr"});
  }
}

TEST_F(OutputFiles, AFullDiskFailsTheCommandAndKeepsTheOldFile) {
  write("keep.exr", "old image");
  write("keep.png", "old image");
  write("keep.json", "old figures");
  std::vector<std::string> runs = {
      "render --size 24x16 -q -o " + quoted("keep.png"),
      "bench --sizes 8 --threads 1 --repeat 1 -q --json " + quoted("keep.json"),
      "render --size 24x16 -q -o -",
      "scene -o -",
  };
  if (vh::img::OpenExrAvailable()) {
    runs.push_back("render --size 9 -q -o " + quoted("keep.exr"));  // the smallest images too
    runs.push_back("render --size 1 -q -o " + quoted("keep.exr"));
    runs.push_back("render --size 40 -q --exr-compression zips -o " + quoted("keep.exr"));
    runs.push_back("render --size 40 -q --exr-compression piz -o " + quoted("keep.exr"));
  }
  for (const std::string fault : {"full:0", "full:100"}) {
    for (const std::string& arguments : runs) {
      SCOPED_TRACE(fault + " " + arguments);
      const CommandResult r = faulty(fault, arguments + " >/dev/null");
      EXPECT_EQ(r.exitCode, 4);
      EXPECT_THAT(r.err, StartsWith("vapora-host: error: cannot "));
      EXPECT_THAT(r.err, HasSubstr("No space left on device"));
      EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
    }
  }
  EXPECT_EQ(read("keep.exr"), "old image");
  EXPECT_EQ(read("keep.png"), "old image");
  EXPECT_EQ(read("keep.json"), "old figures");
  EXPECT_EQ(names(), (std::set<std::string>{"keep.exr", "keep.json", "keep.png"}));
}

// Another user swaps the temporary for a link to a file of theirs while the
// command works: the command writes only through its own descriptor and
// renames nothing it did not make.
TEST_F(OutputFiles, ATemporarySwappedForALinkIsNeitherWrittenThroughNorRenamed) {
  write("out.png", "old image");
  write("victim.txt", "victim");
  const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
  const auto run = vapora_test::SpawnHost({"render", "-q", "--size", "32", "-o", path("out.png")},
                                          {"VAPORA_OUTPUT_FAULT=stop:0"}, -1, err);
  vapora_test::Ended ended;
  ASSERT_TRUE(vapora_test::WaitUntilStopped(run, ended));
  std::vector<fs::path> temporaries;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().filename().string().rfind(".vapora-", 0) == 0) {
      temporaries.push_back(entry.path());
    }
  }
  ASSERT_EQ(temporaries.size(), 1u);
  fs::remove(temporaries[0]);
  fs::create_symlink(dir_ / "victim.txt", temporaries[0]);
  ::kill(run.pid, SIGCONT);
  ended = vapora_test::WaitUntilEnded(run);
  ::close(err);
  EXPECT_EQ(ended.exitCode, 4);
  EXPECT_THAT(read("stderr.txt"), HasSubstr("its temporary file was replaced"));
  EXPECT_EQ(read("victim.txt"), "victim");
  EXPECT_EQ(read("out.png"), "old image");
  EXPECT_EQ(names(), (std::set<std::string>{"out.png", "victim.txt"}));
}

// Short of memory, OpenEXR can drop a block of lines and still return; the
// file must then be refused ("out of memory") with the old one kept, as it
// must when the command's own ZIP writer (the default) runs short. The
// limits step through the band where the writers' threads and buffers run
// out (about 55 to 80 MB here; OpenEXR once gave files of 569 bytes there);
// every outcome must be a whole image or that refusal.
TEST_F(OutputFiles, AnImageShortOfMemoryIsWrittenWholeOrRefused) {
  if (!vh::img::OpenExrAvailable() || VAPORA_TEST_ASAN || VAPORA_TEST_TSAN) {
    GTEST_SKIP() << "needs OpenEXR and a build without a sanitizer's address space";
  }
  int refused = 0;
  int runs = 0;
  for (const std::string compression : {"auto", "piz"}) {
    for (int limit = 50000; limit <= 92000; limit += 3000, ++runs) {
      SCOPED_TRACE(compression + " ulimit -v " + std::to_string(limit));
      write("out.exr", "old image");
      const CommandResult r =
          shell("ulimit -v " + std::to_string(limit) + " && " +
                vapora_test::HostLine("render -q --threads 4 --size 1024 --exr-compression " +
                                      compression + " -o " + quoted("out.exr")));
      if (r.exitCode == 0) {
        std::string error;
        const auto image = vh::img::ReadImage(path("out.exr"), error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->height, 1024);
      } else {
        ++refused;
        EXPECT_EQ(r.exitCode, 4) << r.err;  // the output could not be written
        EXPECT_THAT(r.err, HasSubstr("out of memory"));
        EXPECT_EQ(read("out.exr"), "old image");
      }
      EXPECT_EQ(names(), std::set<std::string>{"out.exr"});
    }
  }
  std::printf("refused for lack of memory at %d of %d limits\n", refused, runs);
}

// The command stops itself at a chosen moment of the write (a fifth of the
// way into an uncompressed file of 3.1 MB, several write blocks, or with
// every byte written and only the rename left); then a signal arrives.
// Judged by what is left.
TEST_F(OutputFiles, ASignalDuringTheWriteLeavesTheOldFileAndNothingElse) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  write("out.exr", "old image");
  for (const std::string moment : {"stop:600000", "stop:end"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1}) {
      SCOPED_TRACE(moment + " signal " + std::to_string(signal));
      const auto run = vapora_test::SpawnHost(
          {"render", "-q", "--size", "512", "--exr-compression", "none", "-o", path("out.exr")},
          {"VAPORA_OUTPUT_FAULT=" + moment}, -1, -1);
      vapora_test::Ended ended;
      ASSERT_TRUE(vapora_test::WaitUntilStopped(run, ended)) << ended.exitCode;
      std::uintmax_t written = 0;
      for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().filename().string().rfind(".vapora-", 0) == 0) {
          written = entry.file_size();
        }
      }
      EXPECT_GE(written, 262144u);  // in the middle of the write indeed
      ended = vapora_test::SignalWhileStopped(run, signal);
      EXPECT_EQ(ended.signal, signal);
      EXPECT_EQ(read("out.exr"), "old image");
      EXPECT_EQ(names(), std::set<std::string>{"out.exr"});
    }
  }
}

// Which signals end a process by default, as the system itself shows: a
// child raises each at its default and is seen to end of it. Left out are
// SIGKILL, which nothing can handle, and the signals of a fault of the
// program itself, after which the command trusts nothing it holds.
std::vector<int> SignalsThatEndAProcess() {
  std::vector<int> ending;
  for (int signal = 1; signal < NSIG; ++signal) {
    const pid_t child = ::fork();
    if (child == 0) {
      sigset_t all;
      sigemptyset(&all);
      ::sigprocmask(SIG_SETMASK, &all, nullptr);
      ::signal(signal, SIG_DFL);
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, WUNTRACED) != child) {
      continue;
    }
    if (WIFSTOPPED(status)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      continue;
    }
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL ||
                       signal == SIGFPE || signal == SIGTRAP || signal == SIGSYS ||
                       signal == SIGABRT;
    if (WIFSIGNALED(status) && WTERMSIG(status) == signal && signal != SIGKILL && !fault) {
      ending.push_back(signal);
    }
  }
  return ending;
}

// Before, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals left
// the temporary behind.
TEST_F(OutputFiles, EverySignalThatEndsTheProcessLeavesNoTemporary) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  const std::vector<int> signals = SignalsThatEndAProcess();
  EXPECT_GE(signals.size(), 12u);
  write("out.exr", "old image");
  for (const int signal : signals) {
    SCOPED_TRACE("signal " + std::to_string(signal) + " (" + strsignal(signal) + ")");
    const auto run = vapora_test::SpawnHost(
        {"render", "-q", "--size", "256", "--exr-compression", "none", "-o", path("out.exr")},
        {"VAPORA_OUTPUT_FAULT=stop:300000"}, -1, -1);
    vapora_test::Ended ended;
    ASSERT_TRUE(vapora_test::WaitUntilStopped(run, ended)) << ended.exitCode;
    ended = vapora_test::SignalWhileStopped(run, signal);
    EXPECT_EQ(ended.signal, signal);
    EXPECT_EQ(read("out.exr"), "old image");
    EXPECT_EQ(names(), std::set<std::string>{"out.exr"});
  }
  std::printf("%zu signals end a process here; each left the old file and nothing else\n",
              signals.size());
}

// The whole-command bench keeps the commands' images in a folder of its own
// (in the test's, through TMPDIR); a signal while a command writes one ends
// that command too and leaves neither the folder nor the figures behind.
TEST_F(OutputFiles, ASignalDuringBenchCommandsLeavesNoFolderBehind) {
  const auto commandWrites = [this] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
      if (entry.path().filename().string().rfind("vapora-bench-", 0) != 0) {
        continue;
      }
      for (const auto& image : fs::directory_iterator(entry.path(), ec)) {
        if (image.path().filename().string().rfind(".vapora-", 0) == 0) {
          return true;
        }
      }
    }
    return false;
  };
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC);
    const auto run = vapora_test::SpawnHost({"bench", "--commands", "--sizes", "1024", "--threads",
                                             "1", "--repeat", "1", "--json", path("figures.json")},
                                            {"TMPDIR=" + dir_.string()}, out, -1);
    ::close(out);
    bool writes = false;
    for (int i = 0; i < 30000 && !(writes = commandWrites()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(run.pid, signal);
    const vapora_test::Ended ended = vapora_test::WaitUntilEnded(run);
    ASSERT_TRUE(writes);
    EXPECT_EQ(ended.signal, signal);
    EXPECT_EQ(names(), std::set<std::string>{});
  }
}

TEST_F(OutputFiles, StandardOutputClosedOrFullIsAnError) {
  for (const std::string command :
       {"info", "sample 0.5,0.5", "editor", "editor --json", "scene -o -", "render -q -o -"}) {
    SCOPED_TRACE(command);
    CommandResult r = host(command + " >&-");
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_THAT(r.err, StartsWith("vapora-host: error: cannot "));
    EXPECT_THAT(r.err, HasSubstr("Bad file descriptor"));
    EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;

    // A file size limit of zero stands in for a full disk behind the stream.
    r = vapora_test::RunShell("(trap '' XFSZ; ulimit -f 0; exec " + vapora_test::HostLine(command) +
                              " >" + quoted("stdout.txt") + ") 2>&1");
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_THAT(r.out, StartsWith("vapora-host: error: cannot "));
    EXPECT_THAT(r.out, HasSubstr("File too large"));
  }
}

}  // namespace
