#include "platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/process.h"
#include "platform/temporary_files.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace vh::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 256 * 1024;
constexpr int kMaxLinkDepth = 40;  // as the system's own ELOOP bound

struct Fault {
  enum class Mode { None, Full, Stop, StopAtEnd } mode = Mode::None;
  std::uint64_t bytes = 0;
};

// The setting is parsed once, on first use, and shared by all outputs. The reference is mutable
// because writeOut switches a stop off after it has fired.
Fault& OutputFault() {
  static Fault fault = [] {
    Fault f;
    const char* text = std::getenv("VAPORA_OUTPUT_FAULT");
    if (text == nullptr) {
      return f;
    }
    const std::string_view setting(text);
    const auto number = [&f](std::string_view digits) {
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), f.bytes);
      // The whole text must be digits: "full:10x" stops at the x, so the mode stays None and
      // nothing misbehaves.
      return ec == std::errc() && end == digits.data() + digits.size();
    };
    if (setting == "stop:end") {
      f.mode = Fault::Mode::StopAtEnd;
    } else if (setting.substr(0, 5) == "full:" && number(setting.substr(5))) {
      f.mode = Fault::Mode::Full;
    } else if (setting.substr(0, 5) == "stop:" && number(setting.substr(5))) {
      f.mode = Fault::Mode::Stop;
    }
    return f;
  }();
  return fault;
}

// Returns when the process is continued, and the output then goes on. Without SIGSTOP it does
// nothing.
void StopHere() {
#if defined(SIGSTOP)
  std::raise(SIGSTOP);
#endif
}

std::string SystemReason() {
  return std::strerror(errno);
}

bool IsFull(int error) {
#if defined(EDQUOT)
  if (error == EDQUOT) {
    return true;
  }
#endif
  return error == ENOSPC;
}

// A name that stands for one of the process's own descriptors.
std::optional<int> DescriptorNamed(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return std::nullopt;
#else
  // "/dev/fd/3" gives 3, while "/dev/fd/3x" and "/dev/fd/" give nothing and are treated as
  // ordinary paths.
  const auto digits = [](std::string_view text) -> std::optional<int> {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
      return std::nullopt;
    }
    return value;
  };
  if (path == "/dev/stdout") {
    return 1;
  }
  if (path == "/dev/stderr") {
    return 2;
  }
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (path.compare(0, prefix.size(), prefix) == 0) {
      return digits(std::string_view(path).substr(prefix.size()));
    }
  }
  return std::nullopt;
#endif
}

// After a successful Resolve exactly one of the two is set.
struct Destination {
  std::optional<int> descriptor;
  fs::path target;  // the file a chain of links ends at
};

// Follows symbolic links by name, as the system would, to the file that a
// replacement must replace.
bool Resolve(const std::string& name, Destination& destination, std::string& error) {
  fs::path current(name);
  for (int depth = 0;; ++depth) {
    // Tested before the link is read, in every round: /dev/stdout is itself a link on Linux, and
    // following it would lose the descriptor. A link to /dev/stdout matches in the second round.
    if ((destination.descriptor = DescriptorNamed(current.string()))) {
      return true;
    }
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(current, ec);
    // A missing name is no link either, so a dangling link ends at the file it names, which is
    // then created there.
    if (!fs::is_symlink(status)) {
      destination.target = current;
      return true;
    }
    // Forty links are followed; a forty-first is refused, which also ends a loop of links.
    if (depth == kMaxLinkDepth) {
      error = std::strerror(ELOOP);
      return false;
    }
    const fs::path link = fs::read_symlink(current, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    // A relative link counts from the folder that holds it: /a/b pointing to c leads to /a/c.
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& name, bool noClobber,
                                             std::string& error) {
  if (name.empty()) {
    error = "no file name";
    return nullptr;
  }
  const auto standardOutput = [&name] {
    std::fflush(stdout);  // what the command printed before goes first
#if defined(_WIN32)
    ::_setmode(1, _O_BINARY);  // image bytes, not text with line ends to translate
#endif
    return std::unique_ptr<OutputFile>(new OutputFile(name, Kind::StandardOutput, 1));
  };
  if (name == "-") {
    return standardOutput();
  }
  FileFacts facts;
  if (!InspectFile(name, facts)) {
    error = SystemReason();
    return nullptr;
  }
  if (facts.kind == FileKind::Folder) {
    error = "is a folder";
    return nullptr;
  }
  std::error_code ec;
  if (noClobber && fs::symlink_status(name, ec).type() != fs::file_type::not_found) {
    error = "the file exists and is kept (no-clobber)";
    return nullptr;
  }
  Destination destination;
  if (!Resolve(name, destination, error)) {
    return nullptr;
  }
  // By any name, standard output is "-": the report moves out of its way and
  // a terminal gets no image bytes.
  if (destination.descriptor == 1) {
    return standardOutput();
  }
  if (destination.descriptor || facts.kind == FileKind::Stream) {
    const int fd =
        destination.descriptor ? DuplicateDescriptor(*destination.descriptor) : OpenStream(name);
    if (fd < 0) {
      error = SystemReason();
      return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(name, Kind::Direct, fd));
  }
  if (facts.kind == FileKind::Regular && !facts.writable) {
    error = (facts.mode & 0222) == 0 ? "the file is read-only" : std::strerror(EACCES);
    return nullptr;
  }
  const bool replacing = facts.kind == FileKind::Regular;
  std::string inPlace = replacing ? WhyWriteInPlace(destination.target.string()) : std::string();
  if (!inPlace.empty()) {
    return OpenInPlace(name, destination.target.string(), std::move(inPlace), error);
  }
  std::string temporary;
  int fd = -1;
  int guard = -1;
  {
    const EndingSignalsHeld held;  // until the new file is guarded
    fd = CreateTemporaryFile(destination.target.parent_path().string(), temporary);
    if (fd < 0) {
      error = SystemReason();
      return nullptr;
    }
    guard = GuardTemporary(temporary);
  }
  // Given now, the attributes show before any work whether a new file can
  // carry them; the commit gives them again after the owner.
  if (replacing && !MatchExtendedAttributes(destination.target.string(), fd)) {
    CloseFile(fd);
    RemoveFile(temporary);
    ForgetTemporary(guard);
    return OpenInPlace(name, destination.target.string(),
                       "its extended attributes cannot be given to a new file", error);
  }
  std::unique_ptr<OutputFile> file(new OutputFile(name, Kind::Replaced, fd));
  file->guard_ = guard;
  file->temporary_ = std::move(temporary);
  file->target_ = destination.target.string();
  file->replaced_ = facts;
  file->noClobber_ = noClobber;
  return file;
}

std::unique_ptr<OutputFile> OutputFile::OpenInPlace(const std::string& name,
                                                    const std::string& target, std::string why,
                                                    std::string& error) {
  int fd = -1;
  const auto refuse = [&](const std::string& reason) {
    if (fd >= 0) {
      CloseFile(fd);
    }
    error = why +
            ", so it is written in place, which needs a copy of its old bytes beside it: " + reason;
    return nullptr;
  };
  // Read as well as written, which a redirect does not need.
  fd = OpenForUpdate(target);
  if (fd < 0) {
    return refuse(errno == EACCES ? "the file is not readable (" + SystemReason() + ")"
                                  : SystemReason());
  }
  const std::string folder = fs::path(target).parent_path().string();
  std::string backup;
  int backupFd = -1;
  int guard = -1;
  {
    const EndingSignalsHeld held;  // until the copy is guarded
    backupFd = CreateTemporaryFile(folder, backup);
    if (backupFd < 0) {
      return refuse(errno == EACCES ? "the folder is not writable (" + SystemReason() + ")"
                                    : SystemReason());
    }
    guard = GuardTemporary(backup);
  }
  // The copy is on the disk before the file is touched.
  int copyError = 0;
  if (CopyFileBytes(fd, backupFd) != 0 || SyncFile(backupFd) != 0) {
    copyError = errno;
  }
  if (CloseFile(backupFd) != 0 && copyError == 0) {
    copyError = errno;
  }
  if (copyError != 0) {
    const std::string reason = std::strerror(copyError);
    RemoveFile(backup);
    ForgetTemporary(guard);
    return refuse(IsFull(copyError) ? "there is no room for it (" + reason + ")" : reason);
  }
  // Its name too, where the system can; the commit is no stricter.
  SyncFolder(folder);
  std::unique_ptr<OutputFile> file(new OutputFile(name, Kind::InPlace, fd));
  file->target_ = target;
  file->inPlace_ = std::move(why);
  file->backup_ = std::move(backup);
  file->backupGuard_ = guard;
  return file;
}

OutputFile::OutputFile(std::string name, Kind kind, int fd)
    : name_(std::move(name)), kind_(kind), fd_(fd) {
  // The buffer never holds more than this, so later inserts do not reallocate.
  buffer_.reserve(kBufferBytes);
}

bool OutputFile::goesToTerminal() const {
  return !seekable() && IsTerminalDescriptor(fd_);
}

OutputFile::~OutputFile() {
  if (!committed_) {
    // The last word where nobody asked for the reason.
    if (const std::string kept = discard(); !kept.empty()) {
      std::fprintf(stderr, "vapora-host: %s\n", kept.c_str());
    }
  }
}

std::string OutputFile::abandon(std::string reason) {
  if (!committed_) {
    if (const std::string kept = discard(); !kept.empty()) {
      reason += "; " + kept;
    }
  }
  committed_ = true;  // nothing left to discard
  return reason;
}

// Answers false so that callers can return it directly.
bool OutputFile::fail(const std::string& reason) {
  if (failure_.empty()) {
    failure_ = reason;
  }
  return false;
}

bool OutputFile::write(const void* data, std::size_t bytes) {
  if (!failure_.empty()) {
    return false;
  }
  const char* bytesIn = static_cast<const char*>(data);
  position_ += bytes;
  end_ = std::max(end_, position_);
  if (buffer_.size() + bytes <= kBufferBytes) {
    buffer_.insert(buffer_.end(), bytesIn, bytesIn + bytes);
    return true;
  }
  if (!flush()) {
    return false;
  }
  if (bytes < kBufferBytes) {
    buffer_.assign(bytesIn, bytesIn + bytes);
    return true;
  }
  return writeOut(bytesIn, bytes);  // a large block goes out as it is
}

// The buffer is emptied even on failure; the failure sticks, so those bytes are not tried again.
bool OutputFile::flush() {
  const bool written = writeOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return written;
}

bool OutputFile::writeOut(const char* data, std::size_t bytes) {
  if (bytes > 0 && !started_ && kind_ == Kind::InPlace && !startInPlace()) {
    return false;
  }
  Fault& fault = OutputFault();
  std::size_t done = 0;
  while (done < bytes) {
    if (fault.mode == Fault::Mode::Stop && written_ >= fault.bytes) {
      fault.mode = Fault::Mode::None;  // once per process
      StopHere();
    }
    std::size_t chunk = bytes - done;
    if (fault.mode == Fault::Mode::Full) {
      if (written_ >= fault.bytes) {
        errno = ENOSPC;
        return fail(SystemReason());
      }
      chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, fault.bytes - written_));
    }
    const long n = WriteToFile(fd_, data + done, chunk);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(SystemReason());
    }
    done += static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool OutputFile::seek(std::uint64_t offset) {
  if (!failure_.empty() || !flush()) {
    return false;
  }
  if (!seekable()) {
    return fail("cannot go back in a stream");
  }
  if (SeekFile(fd_, offset) != 0) {
    return fail(SystemReason());
  }
  position_ = offset;
  return true;
}

bool OutputFile::readBack(std::uint64_t offset, void* data, std::size_t bytes) {
  if (!failure_.empty() || !flush()) {
    return false;
  }
  if (!seekable()) {
    return fail("cannot read back a stream");
  }
  char* into = static_cast<char*>(data);
  while (bytes > 0) {
    const long n = ReadFromFileAt(fd_, into, bytes, offset);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return fail(n < 0 ? SystemReason() : "the file came out shorter than written");
    }
    into += n;
    offset += static_cast<std::uint64_t>(n);
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string OutputFile::commit() {
  if (committed_) {
    return {};
  }
  if (failure_.empty()) {
    flush();
  }
  if (failure_.empty() && OutputFault().mode == Fault::Mode::StopAtEnd) {
    StopHere();
  }
  if (failure_.empty()) {
    switch (kind_) {
      case Kind::StandardOutput:
        break;  // closed, and checked, as the process ends
      case Kind::Direct:
        if (CloseFile(fd_) != 0) {
          fail(SystemReason());
        }
        fd_ = -1;
        break;
      case Kind::Replaced:
        return finishReplaced();
      case Kind::InPlace:
        return finishInPlace();
    }
  }
  if (!failure_.empty()) {
    return abandon(failure_);
  }
  committed_ = true;
  return {};
}

// From the first byte on, the copy is the only whole one of the old bytes.
bool OutputFile::startInPlace() {
  started_ = true;
  GuardAsBackup(backupGuard_, fd_, target_);
  if (TruncateFile(fd_, 0) != 0) {
    return fail(SystemReason());
  }
  return true;
}

// The old bytes back from the copy, on the disk; true when they are.
bool OutputFile::putBack() {
  // A disk the fault switch made full stays full for them too.
  if (OutputFault().mode == Fault::Mode::Full && written_ >= OutputFault().bytes) {
    return false;
  }
  const int from = OpenForUpdate(backup_);
  if (from < 0) {
    return false;
  }
  const bool back =
      TruncateFile(fd_, 0) == 0 && CopyFileBytes(from, fd_) == 0 && SyncFile(fd_) == 0;
  CloseFile(from);
  return back;
}

// Whatever a write or the system lost (or another writer cut), a file shorter
// than what was written is not taken as whole.
void OutputFile::checkWrittenSize() {
  if (!failure_.empty()) {
    return;
  }
  const std::int64_t size = SizeOfFile(fd_);
  if (size < 0) {
    fail(SystemReason());
  } else if (size != static_cast<std::int64_t>(end_)) {
    fail("the file came out shorter than written");
  }
}

std::string OutputFile::finishInPlace() {
  if (!started_) {
    startInPlace();  // an empty output
  }
  if (failure_.empty() && SyncFile(fd_) != 0) {
    fail(SystemReason());
  }
  checkWrittenSize();
  if (!failure_.empty()) {
    return abandon(failure_);
  }
  // The new bytes are on the disk: from here a signal only removes the copy.
  BackupNoLongerNeeded(backupGuard_);
  const bool closed = CloseFile(fd_) == 0;
  fd_ = -1;
  if (!closed) {
    // Whether the bytes stand is not known: the copy stays for the user.
    fail(SystemReason());
    ForgetTemporary(backupGuard_);
    committed_ = true;
    return failure_ + "; its old bytes are kept in '" + backup_ + "'";
  }
  RemoveFile(backup_);
  ForgetTemporary(backupGuard_);
  backupGuard_ = -1;
  backup_.clear();
  committed_ = true;
  return {};
}

std::string OutputFile::finishReplaced() {
  const bool replacing = replaced_.kind == FileKind::Regular;
  // The attributes again after the owner, whose change can clear some.
  if ((replacing ? KeepOwnerAndMode(fd_, replaced_) : GiveNewFileMode(fd_)) != 0 ||
      (replacing && !MatchExtendedAttributes(target_, fd_)) || SyncFile(fd_) != 0) {
    fail(SystemReason());
  }
  // Written through our descriptor, the file is ours; a name swapped for a
  // link meanwhile must not be renamed into place.
  if (failure_.empty() && !IsSameFile(fd_, temporary_)) {
    fail("its temporary file was replaced while it was written");
  }
  checkWrittenSize();
  if (CloseFile(fd_) != 0) {
    fail(SystemReason());
  }
  fd_ = -1;
  if (failure_.empty()) {
    if (!noClobber_) {
      if (RenameOver(temporary_, target_) != 0) {
        fail(SystemReason());
      }
    } else if (RenameToNew(temporary_, target_) != 0) {
      fail(errno == EEXIST ? "the file exists and is kept (no-clobber)" : SystemReason());
    }
  }
  if (!failure_.empty()) {
    return abandon(failure_);
  }
  ForgetTemporary(guard_);
  guard_ = -1;
  temporary_.clear();
  // The new name is on the disk only once its folder is; the file is in
  // place either way, so a folder that cannot be flushed is no failure.
  SyncFolder(fs::path(target_).parent_path().string());
  committed_ = true;
  return {};
}

std::string OutputFile::discard() {
  std::string kept;
  if (!backup_.empty()) {
    if (started_ && !putBack()) {
      ForgetTemporary(backupGuard_);  // the copy stays
      kept = "its old bytes are kept in '" + backup_ + "'";
    } else {
      BackupNoLongerNeeded(backupGuard_);
      RemoveFile(backup_);
      ForgetTemporary(backupGuard_);
    }
    backupGuard_ = -1;
    backup_.clear();
  }
  if (fd_ >= 0 && kind_ != Kind::StandardOutput) {
    CloseFile(fd_);
  }
  fd_ = -1;
  if (!temporary_.empty()) {
    RemoveFile(temporary_);
    ForgetTemporary(guard_);
    guard_ = -1;
    temporary_.clear();
  }
  return kept;
}

}  // namespace vh::platform
