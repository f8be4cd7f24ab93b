#if defined(_WIN32)

#include <io.h>
#include <windows.h>

#include <vector>

#include "platform/process.h"

namespace vh::platform {

std::filesystem::path ExecutablePath() {
  // Long paths do not fit MAX_PATH; grow until the name is not cut short.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    if (length < buffer.size()) {
      return std::filesystem::path(buffer.data());
    }
    buffer.resize(buffer.size() * 2);
  }
}

unsigned long ProcessId() {
  return GetCurrentProcessId();
}

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

bool IsTerminalDescriptor(int fd) {
  return _isatty(fd) != 0;
}

}  // namespace vh::platform

#endif
