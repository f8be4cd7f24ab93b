/*
 * Answers the process questions through POSIX calls, with the program's path taken from dyld on
 * macOS and from /proc elsewhere.
 */
#if !defined(_WIN32)

#include <unistd.h>

#include <system_error>

#include "platform/process.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>
#endif

namespace vh::platform {

std::filesystem::path ExecutablePath() {
#if defined(__APPLE__)
  std::uint32_t size = 0;
  // With no room given, the call fails but stores the length needed in size.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
    return {};
  }
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(buffer.data(), ec);
  // Links are resolved where possible; otherwise the path stands as dyld gave it.
  return ec ? std::filesystem::path(buffer.data()) : resolved;
#else
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
#endif
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(::getpid());
}

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) != 0;
}

bool IsTerminalDescriptor(int fd) {
  return ::isatty(fd) != 0;
}

}  // namespace vh::platform

#endif
