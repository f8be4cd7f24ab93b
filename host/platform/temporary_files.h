// Temporary files the process must never leave behind: each is removed when
// the process exits and when a signal that ends it arrives (the interrupt
// key, a hang-up, a kill, a broken pipe, ...), after which the signal takes
// its course. A signal the process was started with ignored stays ignored.
#pragma once

#include <string>

namespace vh::platform {

// A handle for ForgetTemporary; -1 when too many are registered at once
// (the file is then not guarded, but still works).
int GuardTemporary(const std::string& path);

// The file is gone or has its final name: nothing to remove any more.
void ForgetTemporary(int handle);

}  // namespace vh::platform
