/*
 * Turns Windows' wide text and error numbers into UTF-8, falling back to the bare number when the
 * system has no message for it.
 */
#if defined(_WIN32)

#include <windows.h>

#include "platform/text.h"

namespace vh::platform {

std::string Utf8FromWide(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the closing null, so 1 means empty text and 0 a failed conversion.
  if (bytes <= 1) {
    return {};
  }
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(bytes - 1));
  return utf8;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = length > 0 ? Utf8FromWide(message) : std::string();
  // The system allocated the message, so it is released here; after a failure the pointer is still
  // null, which LocalFree accepts.
  LocalFree(message);
  // The system's messages end with a full stop and a line break.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(code) : text;
}

}  // namespace vh::platform

#endif
