// The built library as a file: what it exports, what it needs, and how the
// loader answers paths that do not lead to a working plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "plugin_fixture.h"
#include "support/host_command.h"
#include "support/sanitizers.h"

namespace vapora_test {
namespace {

// The command's standard output; a failure when it cannot run or exits with
// an error.
std::string RunCommand(const std::string& command) {
  const CommandResult result = RunShell(command + " 2>/dev/null");
  if (result.exitCode != 0) {
    ADD_FAILURE() << command << " could not run or failed";
  }
  return result.out;
}

// nm and readelf read ELF files; a Windows DLL's tables are checked on the
// build machine with MinGW-w64's objdump (cross/check_pe_dll.cmake).
#if defined(_WIN32)
#define SKIP_UNLESS_ELF() GTEST_SKIP() << "an ELF check; the DLL is checked by check_pe_dll.cmake"
#else
#define SKIP_UNLESS_ELF() static_cast<void>(0)
#endif

TEST(PluginLibrary, ExportsOnlyTheEntryAndTheTwoDataObjects) {
  SKIP_UNLESS_ELF();
  std::map<std::string, char> symbols;  // name without version, nm's type letter
  for (const std::string& line :
       Lines(RunCommand("nm -D --defined-only '" + PluginLibrary().string() + "'"))) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) {
      symbols[name.substr(0, name.find('@'))] = type[0];
    }
  }
  for (const char* toolchain : {"_init", "_fini"}) {
    symbols.erase(toolchain);
  }
  std::set<std::string> names;
  for (const auto& [name, type] : symbols) {
    names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"c4d_main", "g_CpuYieldDelegate", "g_maxon"}));
  EXPECT_EQ(symbols["c4d_main"], 'T');
}

TEST(PluginLibrary, NeedsNothingButTheSystemRuntime) {
  SKIP_UNLESS_ELF();
  std::vector<std::string> allowed = {R"(libc\.so\.\d+)", R"(libm\.so\.\d+)",
                                      R"(libstdc\+\+\.so\.\d+)", R"(libgcc_s\.so\.\d+)",
                                      R"(ld-linux[-\w.]*\.so\.\d+)"};
#if VAPORA_TEST_ASAN || VAPORA_TEST_TSAN
  // A sanitizer build links its runtimes into every library.
  allowed.push_back(R"(lib(asan|ubsan|tsan|lsan)\.so\.\d+)");
#endif
  const std::regex needed(R"(\(NEEDED\).*\[(.+)\])");
  int count = 0;
  for (const std::string& line :
       Lines(RunCommand("readelf -d '" + PluginLibrary().string() + "'"))) {
    std::smatch match;
    if (!std::regex_search(line, match, needed)) {
      continue;
    }
    ++count;
    const std::string library = match[1];
    const bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& pattern) {
      return std::regex_match(library, std::regex(pattern));
    });
    EXPECT_TRUE(ok) << library;
  }
  EXPECT_GT(count, 0);
}

class PluginLoaderInput : public HostTest {
 protected:
  ScratchDir scratch;
};

TEST_F(PluginLoaderInput, EachGetsOneClearErrorLineAndNoPlugin) {
  const fs::path root = scratch.path();
  const struct {
    const char* name;
    std::function<fs::path()> make;
    const char* expected;
  } cases[] = {
      {"missing path", [&] { return root / "missing"; }, "no such plug-in"},
      {"no library in the folder",
       [&] {
         fs::create_directories(root / "empty");
         return root / "empty";
       },
       "no plug-in library"},
      {"not a library",
       [&] {
         fs::create_directories(root / "text");
         std::ofstream(root / "text" / PluginLibrary().filename())
             << "plain text, not a shared library\n";
         return root / "text";
       },
       "not a plug-in library"},
      {"no res folder", [&] { return CopyPluginFolder(root / "nores", false); },
       "could not load its resources"},
      {"broken description",
       [&] {
         const fs::path folder = CopyPluginFolder(root / "broken", true);
         std::ofstream(folder / "res" / "description" / "xvapora.res") << "CONTAINER XVapora {\n";
         return folder;
       },
       "could not load its resources: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t resourceErrors = host.resourceErrors().size();
    std::string error;
    EXPECT_EQ(host.loadPlugin(c.make(), error), nullptr);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    if (host.resourceErrors().size() > resourceErrors) {
      // The parser's own line names the file that is wrong.
      EXPECT_NE(error.find(host.resourceErrors().back()), std::string::npos) << error;
    }
    EXPECT_TRUE(host.plugins().empty());
    EXPECT_EQ(host.shaderType(kVaporaType), nullptr);
  }
  ASSERT_FALSE(host.resourceErrors().empty());
  EXPECT_NE(host.resourceErrors().back().find("xvapora.res"), std::string::npos)
      << host.resourceErrors().back();
}

}  // namespace
}  // namespace vapora_test
