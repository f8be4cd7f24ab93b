// A folder of the running test's own in the system's temporary folder, empty
// when the test starts and removed with everything in it when it ends, also
// when an assertion stops the test early.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

namespace vapora_test {

inline int ProcessId() {
#if defined(_WIN32)
  return ::_getpid();
#else
  return ::getpid();
#endif
}

class TestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    for (char& c : name) {
      c = c == '/' ? '-' : c;  // parameterised tests are named Prefix/Suite.Test/N
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("vapora-" + std::to_string(ProcessId()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace vapora_test
