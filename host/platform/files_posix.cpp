#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.h"

namespace vh::platform {

namespace {

// Read once, while the command has no other threads: umask() can only be
// read by setting it.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

int ConnectSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

bool InspectFile(const std::string& path, FileFacts& facts) {
  ProcessUmask();
  facts = FileFacts{};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A missing name (or a link to one) is a file still to be made.
    return errno == ENOENT;
  }
  facts.mode = st.st_mode & 07777;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  if (S_ISREG(st.st_mode)) {
    facts.kind = FileKind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    facts.kind = FileKind::Folder;
  } else {
    facts.kind = FileKind::Stream;
  }
  if (::geteuid() == 0) {
    facts.writable = facts.kind != FileKind::Regular || (st.st_mode & 0222) != 0;
  } else {
    facts.writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  }
  return true;
}

int CreateTemporaryFile(const std::string& folder, std::string& name) {
  std::string pattern = (folder.empty() ? std::string(".") : folder) + "/.vapora-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkostemp: O_EXCL, mode 0600, a random name.
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) {
    name = buffer.data();
  }
  return fd;
}

int CreateTemporaryFolder(const std::string& parent, const std::string& prefix, std::string& name) {
  std::string pattern = (parent.empty() ? std::string(".") : parent) + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp: mode 0700, a random name, and EEXIST rather than a folder
  // someone else made.
  if (::mkdtemp(buffer.data()) == nullptr) {
    return -1;
  }
  name = buffer.data();
  return 0;
}

int OpenStream(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    return ConnectSocket(path);
  }
  return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

int DuplicateDescriptor(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

long WriteToFile(int fd, const void* data, std::size_t bytes) {
  return static_cast<long>(::write(fd, data, bytes));
}

int SeekFile(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

long ReadFromFileAt(int fd, void* data, std::size_t bytes, std::uint64_t offset) {
  return static_cast<long>(::pread(fd, data, bytes, static_cast<off_t>(offset)));
}

std::int64_t SizeOfFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

int SyncFile(int fd) {
  return ::fsync(fd);
}

int CloseFile(int fd) {
  return ::close(fd);
}

int KeepOwnerAndMode(int fd, const FileFacts& replaced) {
  // Only the superuser may give a file away; a member of the file's group
  // may still keep the group. Either may fail without harm.
  if (::fchown(fd, static_cast<uid_t>(replaced.owner), static_cast<gid_t>(replaced.group)) != 0) {
    (void)::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(replaced.group));
  }
  // After the owner: a change of owner clears the set-id bits.
  return ::fchmod(fd, static_cast<mode_t>(replaced.mode));
}

int GiveNewFileMode(int fd) {
  return ::fchmod(fd, 0666 & ~ProcessUmask());
}

bool IsSameFile(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::string WhyRenameCannotReplace(const std::string& path) {
  struct stat file {};
  struct stat folder {};
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (::stat(path.c_str(), &file) != 0 ||
      ::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0) {
    return {};  // the writer's own steps report what is wrong
  }
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
  // Asked of the kernel: a device number that differs from the folder's can
  // be an overlay's way and no mount point.
  struct statx facts {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &facts) == 0 &&
      (facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    return "it is a mount point, which a new file cannot replace (-o - > NAME writes into it)";
  }
#endif
  if (file.st_nlink > 1) {
    // A new file would take only this name; the others would keep the old bytes.
    return "it has " + std::to_string(file.st_nlink) +
           " names (hard links), which a new file would part (-o - > NAME writes into it)";
  }
  const uid_t user = ::geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user &&
      folder.st_uid != user) {
    return "it is another user's file in a sticky folder, which only its owner may replace";
  }
  return {};
}

int RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}

int RenameToNew(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    return -1;
  }
  // The file has its name; an old name left over is harmless.
  (void)::unlink(from.c_str());
  return 0;
}

int RemoveFile(const std::string& path) {
  return ::unlink(path.c_str());
}

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  const int result = ::fsync(fd);
  ::close(fd);
  return result;
}

}  // namespace vh::platform

#endif
