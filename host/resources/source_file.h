// One resource file's text, and the failure that points into it. Parsers
// stop at the first fault; the loader turns it into the caller's error line.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace vh::res {

struct SourceFile {
  std::string name;  // as it appears in error lines, usually the full path
  std::string text;
};

class ResourceFailure : public std::exception {
 public:
  explicit ResourceFailure(std::string line) : line_(std::move(line)) {}
  const char* what() const noexcept override { return line_.c_str(); }

 private:
  std::string line_;
};

// "<file>:<line>: <what>"
[[noreturn]] void FailAt(const SourceFile& file, int line, const std::string& what);
// "<path>: <what>", for faults that have no line, such as a missing file.
[[noreturn]] void FailPath(const std::filesystem::path& path, const std::string& what);

// Reads a regular file of at most kMaxFileBytes; anything else fails.
SourceFile ReadSourceFile(const std::filesystem::path& path);

}  // namespace vh::res
