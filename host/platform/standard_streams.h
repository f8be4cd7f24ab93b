// Standard output is a file the command writes too: a write that fails, or
// a close that does, is the command's failure, not a silent loss.
#pragma once

#include <string>

namespace vh::platform {

// Called first thing: puts a descriptor that refuses every use on standard
// input, output or error where the process was started with one of them
// closed, so that no file opened later takes that number and receives what
// was meant for the stream, and writes to a closed stream fail as they
// should. Standard output, unless a terminal, gets a buffer that holds what
// a command prints, so that a failure shows once, at the end, with its
// reason.
void PrepareStandardStreams();

// Flushes and closes standard output: "" or why it failed.
std::string CloseStandardOutput();

}  // namespace vh::platform
