#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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

bool UserIsInGroup(gid_t group) {
  if (group == ::getegid()) {
    return true;
  }
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) {
    return false;
  }
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Extended attributes through one form, by path (following links) or by
// descriptor; macOS spells the calls with an offset and options.
ssize_t ListAttributes(const char* path, int fd, char* names, std::size_t size) {
#if defined(__APPLE__)
  return path != nullptr ? ::listxattr(path, names, size, 0) : ::flistxattr(fd, names, size, 0);
#else
  return path != nullptr ? ::listxattr(path, names, size) : ::flistxattr(fd, names, size);
#endif
}

ssize_t GetAttribute(const char* path, int fd, const char* name, void* value, std::size_t size) {
#if defined(__APPLE__)
  return path != nullptr ? ::getxattr(path, name, value, size, 0, 0)
                         : ::fgetxattr(fd, name, value, size, 0, 0);
#else
  return path != nullptr ? ::getxattr(path, name, value, size) : ::fgetxattr(fd, name, value, size);
#endif
}

int SetAttribute(int fd, const char* name, const std::vector<char>& value) {
#if defined(__APPLE__)
  return ::fsetxattr(fd, name, value.data(), value.size(), 0, 0);
#else
  return ::fsetxattr(fd, name, value.data(), value.size(), 0);
#endif
}

int RemoveAttribute(int fd, const char* name) {
#if defined(__APPLE__)
  return ::fremovexattr(fd, name, 0);
#else
  return ::fremovexattr(fd, name);
#endif
}

bool NoAttributesHere() {
  return errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS;
}

// The names, or none where the file system keeps no attributes.
bool AttributeNames(const char* path, int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ListAttributes(path, fd, nullptr, 0);
    if (size < 0) {
      return NoAttributesHere();
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ListAttributes(path, fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) {  // ERANGE: one was added meanwhile
      return false;
    }
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t length = ::strnlen(list.data() + at, list.size() - at);
    if (length > 0) {
      names.emplace_back(list.data() + at, length);
    }
    at += length + 1;
  }
  return true;
}

bool AttributeValue(const char* path, int fd, const char* name, std::vector<char>& value) {
  for (;;) {
    const ssize_t size = GetAttribute(path, fd, name, nullptr, 0);
    if (size < 0) {
      return false;
    }
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = GetAttribute(path, fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) {
      return false;
    }
  }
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

std::string WhyWriteInPlace(const std::string& path) {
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
    return "it is a mount point";
  }
#endif
  if (file.st_nlink > 1) {
    return "it has " + std::to_string(file.st_nlink) + " names (hard links)";
  }
  const uid_t user = ::geteuid();
  if (user == 0) {
    return {};  // the superuser may give a new file any owner and group
  }
  if ((folder.st_mode & S_ISVTX) != 0 && file.st_uid != user && folder.st_uid != user) {
    return "it is another user's file in a sticky folder";
  }
  if (file.st_uid != user) {
    return "it belongs to another user";
  }
  // A set-group-ID folder gives a new file its own group, whoever makes it.
  const bool folderGivesGroup = (folder.st_mode & S_ISGID) != 0 && folder.st_gid == file.st_gid;
  if (!UserIsInGroup(file.st_gid) && !folderGivesGroup) {
    return "its group is not one of the user's";
  }
  return {};
}

bool MatchExtendedAttributes(const std::string& path, int fd) {
  std::vector<std::string> theirs;
  std::vector<std::string> ours;
  if (!AttributeNames(path.c_str(), -1, theirs)) {
    return errno == ENOENT;  // gone meanwhile: nothing left to keep
  }
  if (!AttributeNames(nullptr, fd, ours)) {
    return false;
  }
  for (const std::string& name : ours) {
    if (std::find(theirs.begin(), theirs.end(), name) == theirs.end() &&
        RemoveAttribute(fd, name.c_str()) != 0) {
      return false;
    }
  }
  std::vector<char> value;
  std::vector<char> present;
  for (const std::string& name : theirs) {
    if (!AttributeValue(path.c_str(), -1, name.c_str(), value)) {
      return false;
    }
    // Set only where it differs: a label the user may not set is often the
    // one the folder gave the new file already.
    if (AttributeValue(nullptr, fd, name.c_str(), present) && present == value) {
      continue;
    }
    if (SetAttribute(fd, name.c_str(), value) != 0) {
      return false;
    }
  }
  return true;
}

int OpenForUpdate(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

int TruncateFile(int fd, std::uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size));
}

int CopyFileBytes(int from, int to) {
#if defined(__linux__)
  // In the kernel, and a shared extent where the file system has them.
  off_t in = 0;
  off_t out = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(from, &in, to, &out, std::size_t{1} << 30, 0);
    if (n > 0) {
      continue;
    }
    if (n == 0) {
      return 0;
    }
    if (errno == EINTR) {
      continue;
    }
    if (in != 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                    errno != EBADF)) {
      return -1;
    }
    break;  // not between these two files: copied by hand
  }
#endif
  std::vector<char> buffer(std::size_t{1} << 16);
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return n < 0 ? -1 : 0;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t m =
          ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), at + done);
      if (m < 0 && errno == EINTR) {
        continue;
      }
      if (m < 0) {
        return -1;
      }
      done += m;
    }
    at += n;
  }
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
