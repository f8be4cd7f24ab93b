// Temporary files the process must never leave behind: each is removed when
// the process exits and when a signal that ends it arrives (the interrupt
// key, a hang-up, a kill, a broken pipe, ...), after which the signal takes
// its course. A signal the process was started with ignored stays ignored.
#pragma once

#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace vh::platform {

// A handle for ForgetTemporary; -1 when too many are registered at once
// (the file is then not guarded, but still works).
int GuardTemporary(const std::string& path);
// The same for a folder, removed after the guarded files once it is empty
// (the files in it must be guarded too).
int GuardTemporaryFolder(const std::string& path);

// The file is gone or has its final name: nothing to remove any more.
void ForgetTemporary(int handle);

// From now on the guarded file is the only copy of the old bytes of the
// file open as fd (the output written in place, named target): an ending
// signal or the exit first puts them back into fd, and removes the copy
// only once they are on the disk. Where that cannot be done (or on
// Windows, whose handler runs beside the writing thread) the copy stays,
// and one line on standard error names it.
void GuardAsBackup(int handle, int fd, const std::string& target);
// The file holds whole bytes again (its new ones, or the old ones put
// back): the copy is a plain temporary once more.
void BackupNoLongerNeeded(int handle);

// The child process running now, one at a time: an ending signal is passed
// on to it (and the child woken if it stopped) and its end awaited before
// the guarded files go, so that it neither leaves files of its own nor
// makes them after they were removed. ForgetChild once it has ended, before
// it is reaped, so that its id cannot be another process's yet.
void GuardChild(long pid);
void ForgetChild();

// While one lives, the ending signals wait for this thread (POSIX; nothing
// elsewhere), so that none falls between making a temporary (or starting a
// child) and guarding it. The command makes its outputs before it starts
// threads of its own.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
#if !defined(_WIN32)
  // The signal mask before, for a child started meanwhile to begin with.
  const sigset_t& before() const {
    return before_;
  }

 private:
  sigset_t before_;
#endif
};

}  // namespace vh::platform
