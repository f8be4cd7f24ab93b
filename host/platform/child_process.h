// Runs another program to its end and reports what a benchmark of a whole
// command needs: its exit code, what it printed, how long it ran from start
// to end, and its peak memory.
#pragma once

#include <string>
#include <vector>

namespace vh::platform {

struct ChildRun {
  int exitCode = -1;        // -1: it could not run, or a signal ended it
  std::string output;       // its standard output; standard error is the caller's
  double seconds = 0.0;     // wall clock from the start to its end
  long peakKilobytes = -1;  // its largest resident set; -1 where the system cannot tell
  std::string error;        // why it could not run, or empty
};

// argv[0] is the program's path; no shell is involved. Standard input is
// empty. A signal that ends this process ends the child first
// (temporary_files.h).
ChildRun RunChild(const std::vector<std::string>& argv);

}  // namespace vh::platform
