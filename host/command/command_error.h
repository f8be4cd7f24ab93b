// A user's mistake or a file that cannot be used: the command prints the one
// line and exits with the code of its kind, so that a script can tell a
// command line it must fix from an input that is broken and from an output
// that could not be written.
#pragma once

#include <stdexcept>
#include <string>

namespace vh::command {

inline constexpr int kInternalExitCode = 1;  // a fault of the command itself
inline constexpr int kUsageExitCode = 2;     // the command line: options, names, values
inline constexpr int kInputExitCode = 3;     // a file or stream read: plug-in, scene, image, font
inline constexpr int kOutputExitCode = 4;    // what was to be written: -o, standard output

// A mistake on the command line.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& line, int exitCode = kUsageExitCode)
      : std::runtime_error(line), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// An input that cannot be read or used: a missing plug-in, a broken scene.
class InputError : public CommandError {
 public:
  explicit InputError(const std::string& line) : CommandError(line, kInputExitCode) {}
};

// An output that cannot be written: a folder that refuses it, a full disk.
class OutputError : public CommandError {
 public:
  explicit OutputError(const std::string& line) : CommandError(line, kOutputExitCode) {}
};

}  // namespace vh::command
