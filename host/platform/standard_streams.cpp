#include "platform/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vh::platform {

void GuardStandardStreams() {
#if !defined(_WIN32)
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // Open the wrong way round: reading standard output fails, and so on.
      const int guard = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (guard >= 0 && guard != fd) {
        ::dup2(guard, fd);
        ::close(guard);
      }
    }
  }
#endif
}

std::string CloseStandardOutput() {
  std::cout.flush();
  const bool failedBefore = std::ferror(stdout) != 0;
  std::string reason;
  if (std::fflush(stdout) != 0) {
    reason = std::strerror(errno);
  } else if (failedBefore) {
    reason = "a write failed";
  }
  if (std::fclose(stdout) != 0 && reason.empty()) {
    reason = std::strerror(errno);
  }
  return reason;
}

}  // namespace vh::platform
