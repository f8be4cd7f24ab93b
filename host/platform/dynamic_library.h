// A shared library opened through the system's own loader (dlopen, or
// LoadLibrary on Windows), privately and with every symbol bound at once, the
// way the real host opens a plug-in.
#pragma once

#include <filesystem>
#include <string>

namespace vh::platform {

using LibraryHandle = void*;

// NULL on failure, with the loader's reason in error.
LibraryHandle OpenLibrary(const std::filesystem::path& path, std::string& error);

// The address of an exported function or data object; NULL when absent.
void* FindSymbol(LibraryHandle library, const char* name);

void CloseLibrary(LibraryHandle library);

}  // namespace vh::platform
