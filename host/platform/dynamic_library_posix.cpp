/*
 * Opens shared libraries, finds their symbols and closes them through the POSIX dlopen family.
 */
#if !defined(_WIN32)

#include <dlfcn.h>

#include "platform/dynamic_library.h"

namespace vh::platform {

LibraryHandle OpenLibrary(const std::filesystem::path& path, std::string& error) {
  dlerror();
  // RTLD_NOW makes an unresolved function fail here rather than at its first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "unknown error";
  }
  return handle;
}

void* FindSymbol(LibraryHandle library, const char* name) {
  return dlsym(library, name);
}

void CloseLibrary(LibraryHandle library) {
  dlclose(library);
}

}  // namespace vh::platform

#endif
