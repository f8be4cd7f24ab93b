// What the host asks about its own process: where its program file is, its
// id, and whether a stream goes to a terminal.
#pragma once

#include <cstdio>
#include <filesystem>

namespace vh::platform {

// The running program's file; empty when the system cannot tell.
std::filesystem::path ExecutablePath();

unsigned long ProcessId();

bool IsTerminal(std::FILE* stream);
bool IsTerminalDescriptor(int fd);

}  // namespace vh::platform
