// Small pieces of the command's reports, worded for any count and output.
#pragma once

#include <string>

#include "platform/message_text.h"

namespace vh::command {

// "1 thread", "4 threads".
inline std::string Counted(long long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
inline std::string Counted(long long n, const std::string& one) {
  return Counted(n, one, one + "s");
}

// An output as a report names it: -o - is standard output; a name's control
// characters are spelled out.
inline std::string OutputName(const std::string& name) {
  return name == "-" ? "standard output" : platform::EscapedForMessage(name);
}

}  // namespace vh::command
