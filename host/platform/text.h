// Windows reports errors as numbers and wide text; the host speaks UTF-8.
#pragma once

#if defined(_WIN32)

#include <string>

namespace vh::platform {

std::string Utf8FromWide(const wchar_t* text);

// The system's one-line message for a GetLastError() code.
std::string SystemErrorText(unsigned long code);

}  // namespace vh::platform

#endif
