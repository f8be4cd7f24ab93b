#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files.h"

namespace vh::platform {

int CreateNewFile(const std::string& path) {
  // Mode 0666 lets the umask decide the permissions, as for any new file.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

long WriteToFile(int fd, const void* data, std::size_t bytes) {
  return static_cast<long>(::write(fd, data, bytes));
}

int CloseFile(int fd) {
  return ::close(fd);
}

int RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}

}  // namespace vh::platform

#endif
