// A small valid resource folder in a temporary directory, so that a test can
// break exactly one file of it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/resource_folder.h"

namespace vh::res::test {

// SetUp writes a complete valid folder before each test and TearDown deletes it. A test overwrites
// or removes a piece with root_ and write, calls load, and finds the failure text in error_.
class ResourceFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      // Names of parameterised tests contain slashes, as in Cases/MalformedFile, which would
      // otherwise become nested folders. The cast is needed because isalnum is undefined for
      // negative char values.
      c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    root_ = std::filesystem::temp_directory_path() /
            ("vapora_res_" + std::to_string(::getpid()) + "_" + name);
    // Clears what an aborted run may have left. It also lets a test call SetUp again to get back
    // to the valid folder.
    std::filesystem::remove_all(root_);
    write("c4d_symbols.h", "enum { IDS_T = 20000, _DUMMY_ELEMENT_ };\n");
    write("description/xt.h",
          "#ifndef XT_H\n"
          "#define XT_H\n"
          "enum {\n"
          "  T_A = 1,  // a comment\n"
          "  T_B,      /* previous + 1 */\n"
          "  T_MODE = 10,\n"
          "  T_MODE_X = 0,\n"
          "  T_MODE_Y = 1,\n"
          "  T_GROUP = 100,\n"
          "};\n"
          "#endif\n");
    write("description/xt.res",
          "CONTAINER Xt\n"
          "{\n"
          "  NAME Xt;\n"
          "  GROUP T_GROUP\n"
          "  {\n"
          "    DEFAULT 1;\n"
          "    REAL T_A { MIN -0.5; MAX 1; UNIT DEGREE; ANIM OFF; }\n"
          "    BOOL T_B { HIDDEN; }\n"
          "    LONG T_MODE { CYCLE { T_MODE_X; T_MODE_Y; } }\n"
          "  }\n"
          "}\n");
    write("strings_en-US/c4d_strings.str", "STRINGTABLE { IDS_T \"Test\"; }\n");
    write("strings_en-US/description/xt.str",
          "STRINGTABLE Xt\n"
          "{\n"
          "  Xt \"T \\\"quoted\\\" \\\\\";\n"
          "  T_A \"A\";\n"
          "  T_B \"B\";\n"
          "  T_MODE \"Mode\";\n"
          "  T_MODE_X \"X\";\n"
          "  T_MODE_Y \"Y\";\n"
          "  T_GROUP \"Group\";\n"
          "}\n");
  }

  void TearDown() override { std::filesystem::remove_all(root_); }

  // Creates missing parent folders and replaces an existing file. Binary mode keeps zero bytes and
  // line ends as given. The temporary stream closes at the end of the statement, so the content is
  // written before a following load reads it.
  void write(const std::string& relative, const std::string& content) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  std::string pathOf(const std::string& relative) const { return (root_ / relative).string(); }

  // Returns nullopt on failure.
  std::optional<ResourceFolder> load(const std::string& language = "en-US") {
    return LoadResourceFolder(root_, language, error_);
  }

  std::filesystem::path root_;
  std::string error_;
};

}  // namespace vh::res::test
