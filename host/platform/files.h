// The few file operations whose system calls differ: creating a file only if
// its name is free, writing and closing it by descriptor, and renaming over
// an existing file (which Windows' rename refuses). Failures answer -1 and
// leave the reason in errno, as the POSIX calls do.
#pragma once

#include <cstddef>
#include <string>

namespace vh::platform {

// A descriptor open for writing, not inherited by child processes; errno
// EEXIST when the name is taken.
int CreateNewFile(const std::string& path);

// Bytes written (possibly fewer than asked), or -1.
long WriteToFile(int fd, const void* data, std::size_t bytes);

int CloseFile(int fd);

// Replaces `to` by `from` in one step.
int RenameOver(const std::string& from, const std::string& to);

}  // namespace vh::platform
