#if defined(_WIN32)

#include <windows.h>

#include <cstring>

#include "platform/dynamic_library.h"
#include "platform/text.h"

namespace vh::platform {

LibraryHandle OpenLibrary(const std::filesystem::path& path, std::string& error) {
  // The library's own folder is searched first for anything it depends on,
  // and no dialog box stops an unattended host on a broken file.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD code = GetLastError();
  SetErrorMode(previous);
  if (module == nullptr) {
    error = SystemErrorText(code);
  }
  return reinterpret_cast<LibraryHandle>(module);
}

void* FindSymbol(LibraryHandle library, const char* name) {
  const FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
  void* symbol = nullptr;
  static_assert(sizeof(symbol) == sizeof(address));
  std::memcpy(&symbol, &address, sizeof(symbol));
  return symbol;
}

void CloseLibrary(LibraryHandle library) {
  FreeLibrary(reinterpret_cast<HMODULE>(library));
}

}  // namespace vh::platform

#endif
