#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "platform/files.h"

namespace vh::platform {

namespace {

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

}  // namespace

int CreateNewFile(const std::string& path) {
  // Narrow names are in the system's code page, as path::string() makes them.
  const std::filesystem::path name(path);
  return ::_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

long WriteToFile(int fd, const void* data, std::size_t bytes) {
  const unsigned int chunk = bytes > INT_MAX ? INT_MAX : static_cast<unsigned int>(bytes);
  return ::_write(fd, data, chunk);
}

int CloseFile(int fd) {
  return ::_close(fd);
}

int RenameOver(const std::string& from, const std::string& to) {
  const std::filesystem::path source(from);
  const std::filesystem::path target(to);
  if (MoveFileExW(source.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  return 0;
}

}  // namespace vh::platform

#endif
