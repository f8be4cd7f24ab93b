// A user's mistake or a file that cannot be used: the command prints the one
// line and exits with kUsageExitCode.
#pragma once

#include <stdexcept>
#include <string>

namespace vh::command {

inline constexpr int kUsageExitCode = 2;

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& line) : std::runtime_error(line) {}
};

}  // namespace vh::command
