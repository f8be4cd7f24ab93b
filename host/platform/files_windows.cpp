/*
 * Implements file operations for Windows over the Win32 API and the C runtime's descriptors, so
 * that callers see POSIX manners: a descriptor, a count or -1, with the reason in errno. Win32
 * calls leave their reason in GetLastError, which ErrnoOf translates; the runtime's own calls set
 * errno themselves. To replace a file, the caller takes a descriptor from CreateTemporaryFile,
 * writes and syncs through it, closes it, then calls RenameOver or RenameToNew. Writing in place
 * instead uses OpenForUpdate, CopyFileBytes for the backup, then TruncateFile.
 */
#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"

namespace vh::platform {

namespace {

// Callers tell some cases apart by errno, such as EEXIST for a kept file and ENOSPC for a full
// disk, so those codes need their exact match. A code not listed becomes EIO.
int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

int FailWithLastError() {
  errno = ErrnoOf(GetLastError());
  return -1;
}

// Narrow names are in the system's code page, as path::string() makes them.
std::filesystem::path Wide(const std::string& path) {
  return std::filesystem::path(path);
}

std::string RandomLetters(std::random_device& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string letters;
  for (int i = 0; i < 6; ++i) {
    // sizeof counts the closing NUL, so 37 - 1 = 36 characters can be picked; six of them give
    // 36^6, about 2.2 billion names.
    letters += kLetters[random() % (sizeof kLetters - 1)];
  }
  return letters;
}

}  // namespace

// A missing file is an answer, not a failure: the result is true and facts stay as just reset.
// False means the attributes could not be read, with the reason in errno.
bool InspectFile(const std::string& path, FileFacts& facts) {
  facts = FileFacts{};
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return true;
    }
    errno = ErrnoOf(code);
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    facts.kind = FileKind::Folder;
  } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    facts.kind = FileKind::Stream;
  } else {
    facts.kind = FileKind::Regular;
    // Reflects the read-only attribute alone; an ACL that forbids writing shows only when the file
    // is opened.
    facts.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  }
  return true;
}

int CreateTemporaryFile(const std::string& folder, std::string& name) {
  std::random_device random;
  // A bare file name has an empty parent path, which here means the current folder.
  const std::filesystem::path base = folder.empty() ? std::filesystem::path(".") : Wide(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (".vapora-" + RandomLetters(random));
    // _O_EXCL makes the open fail on a name already taken, so the file is always a new one.
    // _O_BINARY keeps line ends untranslated, and _O_NOINHERIT keeps the descriptor out of child
    // processes.
    const int fd =
        ::_wopen(candidate.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      name = candidate.string();
      return fd;
    }
    // Only a name collision is worth another try; a missing folder or a denied access would fail
    // the same way each time.
    if (errno != EEXIST) {
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

int CreateTemporaryFolder(const std::string& parent, const std::string& prefix, std::string& name) {
  std::random_device random;
  const std::filesystem::path base = parent.empty() ? std::filesystem::path(".") : Wide(parent);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (prefix + RandomLetters(random));
    // Fails on any name already taken, so the folder is always a new one.
    if (CreateDirectoryW(candidate.c_str(), nullptr) != 0) {
      name = candidate.string();
      return 0;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return FailWithLastError();
    }
  }
  errno = EEXIST;
  return -1;
}

// Without _O_CREAT a name that does not exist fails instead of becoming a regular file.
int OpenStream(const std::string& path) {
  return ::_wopen(Wide(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int DuplicateDescriptor(int fd) {
  return ::_dup(fd);
}

// May write less than asked, so the caller loops on the count returned. The cap is there because
// _write reports its count as an int: of 3221225472 bytes the first call takes at most 2147483647.
long WriteToFile(int fd, const void* data, std::size_t bytes) {
  const unsigned int chunk = bytes > INT_MAX ? INT_MAX : static_cast<unsigned int>(bytes);
  return ::_write(fd, data, chunk);
}

int SeekFile(int fd, std::uint64_t offset) {
  return ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0 ? -1 : 0;
}

long ReadFromFileAt(int fd, void* data, std::size_t bytes, std::uint64_t offset) {
  // The descriptor has one position for reads and writes. It is put back after the read so that
  // the next WriteToFile goes on where the last one ended; two threads must not use the same
  // descriptor here at once.
  const __int64 before = ::_telli64(fd);
  if (before < 0 || ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) {
    return -1;
  }
  const unsigned int chunk = bytes > INT_MAX ? INT_MAX : static_cast<unsigned int>(bytes);
  const int n = ::_read(fd, data, chunk);
  ::_lseeki64(fd, before, SEEK_SET);
  return n;
}

std::int64_t SizeOfFile(int fd) {
  return ::_filelengthi64(fd);
}

int SyncFile(int fd) {
  return ::_commit(fd);
}

int CloseFile(int fd) {
  return ::_close(fd);
}

// Windows files carry no POSIX owner or mode; a new file's attributes are
// already those of any new file.
int KeepOwnerAndMode(int, const FileFacts&) {
  return 0;
}

int GiveNewFileMode(int) {
  return 0;
}

bool IsSameFile(int, const std::string&) {
  return true;
}

// A non-empty answer is the reason to write in place, worded to begin a message. Replacing a file
// with hard links would put the new bytes under one name and leave the others with the old file.
// One name, or facts that cannot be read, gives an empty answer.
std::string WhyWriteInPlace(const std::string& path) {
  // Opened for no access at all: only its facts are read.
  const HANDLE file =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {};  // the writer's own steps report what is wrong
  }
  BY_HANDLE_FILE_INFORMATION facts{};
  const bool known = GetFileInformationByHandle(file, &facts) != 0;
  CloseHandle(file);
  if (known && facts.nNumberOfLinks > 1) {
    return "it has " + std::to_string(facts.nNumberOfLinks) + " names (hard links)";
  }
  return {};
}

// What a replacement loses here, ReplaceFileW keeps: the ACLs, the
// attributes and the alternate streams.
bool MatchExtendedAttributes(const std::string&, int) {
  return true;
}

// Neither creates nor truncates: the old bytes must survive the open, since they are copied to the
// backup before the file is cut.
int OpenForUpdate(const std::string& path) {
  return ::_wopen(Wide(path).c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
}

int TruncateFile(int fd, std::uint64_t size) {
  // _chsize_s returns the error code itself, unlike its neighbours, so it is turned into errno and
  // -1 here.
  const errno_t error = ::_chsize_s(fd, static_cast<__int64>(size));
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

// Copies from the start of one file to the start of the other, whatever their positions, and puts
// both positions back. It does not shorten the destination, so a longer one must be truncated
// first. An empty source succeeds.
int CopyFileBytes(int from, int to) {
  const __int64 fromAt = ::_telli64(from);
  const __int64 toAt = ::_telli64(to);
  if (fromAt < 0 || toAt < 0 || ::_lseeki64(from, 0, SEEK_SET) < 0 ||
      ::_lseeki64(to, 0, SEEK_SET) < 0) {
    return -1;
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  int result = 0;
  for (;;) {
    const int n = ::_read(from, buffer.data(), static_cast<unsigned int>(buffer.size()));
    if (n <= 0) {
      result = n < 0 ? -1 : 0;
      break;
    }
    int done = 0;
    // One _write may take only part of the block; the rest is offered again until it is all out or
    // a write makes no progress.
    while (done < n) {
      const int m = ::_write(to, buffer.data() + done, static_cast<unsigned int>(n - done));
      if (m <= 0) {
        break;
      }
      done += m;
    }
    if (done < n) {
      result = -1;
      break;
    }
  }
  // Seeking back could overwrite the errno of the read or write that failed.
  const int saved = errno;
  ::_lseeki64(from, fromAt, SEEK_SET);
  ::_lseeki64(to, toAt, SEEK_SET);
  errno = saved;
  return result;
}

int RenameOver(const std::string& from, const std::string& to) {
  // A move would give the name a file of its own defaults; ReplaceFileW
  // gives the new bytes the replaced file's ACLs, attributes and streams.
  // Full names: wine's ReplaceFileW refuses relative ones (ERROR_DIRECTORY).
  std::error_code toError;
  std::error_code fromError;
  const std::filesystem::path replaced = std::filesystem::absolute(Wide(to), toError);
  const std::filesystem::path replacement = std::filesystem::absolute(Wide(from), fromError);
  const bool named = !toError && !fromError;
  if (named &&
      ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr) != 0) {
    return 0;
  }
  const DWORD code = named ? GetLastError() : ERROR_INVALID_FUNCTION;
  // Gone meanwhile, or a file system that cannot: the plain move.
  if (code != ERROR_FILE_NOT_FOUND && code != ERROR_NOT_SUPPORTED &&
      code != ERROR_INVALID_FUNCTION) {
    errno = ErrnoOf(code);
    return -1;
  }
  // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk. Without
  // MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a copy.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return FailWithLastError();
  }
  return 0;
}

// An existing name comes back as EEXIST, which the caller reports as the no-clobber case.
int RenameToNew(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing name.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
    return FailWithLastError();
  }
  return 0;
}

int RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) != 0 ? 0 : FailWithLastError();
}

int SyncFolder(const std::string&) {
  return 0;
}

}  // namespace vh::platform

#endif
