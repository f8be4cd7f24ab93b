#include "platform/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vh::platform {

void PrepareStandardStreams() {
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
  if (::isatty(1) == 0) {
    static char buffer[1 << 20];  // the C library takes no size without a buffer
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
#endif
}

std::string CloseStandardOutput() {
  // std::cout writes straight into stdout (synchronised with stdio), so
  // flushing stdout covers it.
  const bool failedBefore = std::ferror(stdout) != 0;
  std::string reason;
  if (std::fflush(stdout) != 0) {
    reason = std::strerror(errno);
  } else if (failedBefore) {
    reason = "an earlier write failed";
  }
  if (std::fclose(stdout) != 0 && reason.empty()) {
    reason = std::strerror(errno);
  }
  return reason;
}

}  // namespace vh::platform
