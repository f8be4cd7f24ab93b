// Running programs from a test as a user would from a shell, above all the
// built vapora-host in a temporary folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace vapora_test {

struct CommandResult {
  int exitCode = -1;  // also when the line could not run or did not exit
  std::string out;
  std::string err;  // read back when the line's stderr went to a file
};

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Runs a shell command line and collects its standard output; its standard
// error goes wherever the line sends it.
inline CommandResult RunShell(const std::string& line) {
  CommandResult result;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    result.out.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
#if defined(_WIN32)
  result.exitCode = status;  // _pclose answers the exit code itself
#else
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return result;
}

// The same with stderr written to errFile and read back.
inline CommandResult RunShell(const std::string& line, const std::filesystem::path& errFile) {
  CommandResult result = RunShell(line + " 2>'" + errFile.string() + "'");
  result.err = ReadFile(errFile);
  return result;
}

// The shell's words that start vapora-host with arguments already quoted for
// the shell.
inline std::string HostLine(const std::string& arguments) {
  // Appended piece by piece: GCC 12 misreads the chain of + as out of bounds.
  std::string line = "'";
  line += VAPORA_TEST_HOST_EXE;
  line += "' ";
  line += arguments;
  return line;
}

// A test of the built vapora-host, in a folder of its own that goes with it.
class HostCommandTest : public TestFolder {
 protected:
  // vapora-host with arguments already quoted for the shell; its stderr is
  // kept in stderr.txt of the folder.
  CommandResult host(const std::string& arguments) const { return shell(HostLine(arguments)); }
  // A shell line, its stderr kept the same way.
  CommandResult shell(const std::string& line) const { return RunShell(line, dir_ / "stderr.txt"); }

  // A name in the folder as one word for the shell.
  std::string quoted(const std::string& name) const {
    // Appended, not "'" + path: GCC 12 -O3 warns falsely of that (GCC bug 105329).
    return std::string(1, '\'').append(path(name)).append(1, '\'');
  }
  std::string read(const std::string& name) const { return ReadFile(dir_ / name); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
  }
  // What the folder holds, but the captures of the command's own streams.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      found.insert(entry.path().filename().string());
    }
    found.erase("stderr.txt");
    found.erase("stdout.txt");
    return found;
  }
};

}  // namespace vapora_test
