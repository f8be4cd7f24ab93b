// Runs the built vapora-host as a user would, in a temporary folder of the
// test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vapora_test {

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command line; stderr goes to errFile and is read back.
inline CommandResult RunShell(const std::string& line, const std::filesystem::path& errFile) {
  CommandResult result;
  FILE* pipe = ::popen((line + " 2>'" + errFile.string() + "'").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    result.out.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFile(errFile);
  return result;
}

class HostCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      c = c == '/' ? '-' : c;  // parameterised tests are named Test/N
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("vapora-manual-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // vapora-host with arguments already quoted for the shell.
  CommandResult host(const std::string& arguments) const {
    return RunShell(std::string("'") + VAPORA_TEST_HOST_EXE + "' " + arguments, dir_ / "stderr");
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace vapora_test
