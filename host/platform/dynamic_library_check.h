// A library file checked against its own headers before the system's loader
// maps it: the loader maps segments as the headers describe them, and a
// segment that runs past the end of a truncated file faults the process on
// first touch (SIGBUS) instead of failing the load. The check reads only
// headers: an ELF shared object (Linux), a PE32+ DLL (Windows) or a Mach-O
// dynamic library or bundle, thin or universal (macOS), of this machine's
// architecture, whose every segment lies inside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vh::platform {

enum class LibraryFormat { Elf, Pe, MachO };
enum class Machine { X86_64, Arm64 };

struct LibraryKind {
  LibraryFormat format;
  Machine machine;
};

// What this build of the host can load.
LibraryKind NativeLibraryKind();

// Reads n bytes at offset into out; false when the file has fewer.
using ReadAt = std::function<bool(std::uint64_t offset, void* out, std::size_t n)>;

// "" when the file of size bytes is a library of that kind whose segments
// all lie inside it; otherwise what it is instead, in a few words:
// "truncated: ...", "an executable", "no library header", "built for arm64,
// not x86-64", ...
std::string CheckLibraryImage(const ReadAt& read, std::uint64_t size, const LibraryKind& kind);

// The same for a file, against NativeLibraryKind().
std::string CheckLibraryFile(const std::filesystem::path& path);

}  // namespace vh::platform
