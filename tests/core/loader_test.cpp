// Loading plug-in libraries: every failure becomes one error line, a loaded
// plug-in sees the actions in the host's order, unloading balances them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/host.h"

namespace {

namespace fs = std::filesystem;

// The fixture libraries are read where the build's definition points; the tests write only below
// scratch.
const fs::path kFixtures = VH_FIXTURE_DIR;

// Filters the host's log by the logger id "fixture" and keeps the log's order, so tests can
// compare whole sequences without lines from other loggers getting in between.
std::vector<std::string> FixtureNotes(const vh::Host& host) {
  std::vector<std::string> notes;
  for (const vh::LogLine& line : host.logLines()) {
    if (line.loggerId == "fixture") {
      notes.push_back(line.text);
    }
  }
  return notes;
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment belongs to the process, not to the test: a value left set would make the
    // fake plug-in fail in whichever test runs next. That is why both ends clear it.
    unsetenv("VH_FAKE_PLUGIN_FAIL");
    unsetenv("VH_FAKE_PLUGIN_RES");
    // The process id keeps test processes that run at the same time out of each other's folder.
    scratch = fs::temp_directory_path() / ("vh_loader_" + std::to_string(getpid()));
    fs::create_directories(scratch);
  }
  void TearDown() override {
    unsetenv("VH_FAKE_PLUGIN_FAIL");
    unsetenv("VH_FAKE_PLUGIN_RES");
    fs::remove_all(scratch);
  }
  // Expects the load to fail with a message free of line breaks, and returns that message for a
  // closer look. The checks do not stop the test, so the caller always gets the text.
  std::string LoadError(const fs::path& path) {
    std::string error;
    EXPECT_EQ(host.loadPlugin(path, error), nullptr);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    return error;
  }
  vh::Host host;
  fs::path scratch;
};

TEST_F(Loader, PathsThatHoldNoPluginGiveOneClearLine) {
  EXPECT_NE(LoadError(scratch / "missing").find("no such plug-in"), std::string::npos);
  EXPECT_NE(LoadError(scratch).find("no plug-in library"), std::string::npos);
  // The stream is a temporary, so the file is written and closed before the next line loads the
  // folder. It has to be the only library there, or the search would stop at the ambiguity tested
  // below.
  std::ofstream(scratch / "fake.so") << "not an ELF file";
  EXPECT_NE(LoadError(scratch).find("not a plug-in library"), std::string::npos);
  // fake.so from the step above is still in the folder, and this second library makes the choice
  // ambiguous.
  std::ofstream(scratch / "other.so") << "x";
  EXPECT_NE(LoadError(scratch).find("more than one library"), std::string::npos);
  EXPECT_NE(LoadError(kFixtures / "no_entry").find("has no c4d_main"), std::string::npos);
  // Refused before any action: it would misread every table.
  EXPECT_NE(LoadError(kFixtures / "other_abi")
                .find("is built for ABI version " + std::to_string(VH_ABI_VERSION + 1) +
                      ", this host speaks version " + std::to_string(VH_ABI_VERSION)),
            std::string::npos);
  EXPECT_TRUE(FixtureNotes(host).empty());
}

TEST_F(Loader, ALoadedPluginSeesStartUpResourcesAndStartThenShutdownOnUnload) {
  std::string error;
  vh::Plugin* plugin = host.loadPlugin(kFixtures / "fake_plugin", error);
  ASSERT_NE(plugin, nullptr) << error;
  // The expected path is absolute because it is compared with library() and with the path in the
  // start-up note.
  const fs::path library = fs::absolute(kFixtures / "fake_plugin" / "fake_plugin.so");
  EXPECT_EQ(plugin->library(), library);
  EXPECT_EQ(plugin->moduleId(), "net.vapora.test.fakeplugin");
  EXPECT_EQ(FixtureNotes(host),
            (std::vector<std::string>{"startup " + library.string(), "message", "start"}));
  host.unloadPlugin(plugin);
  EXPECT_EQ(FixtureNotes(host).back(), "shutdown");
  EXPECT_TRUE(host.plugins().empty());
}

TEST_F(Loader, EveryFailingStepIsReportedAndUndone) {
  struct Case {
    const char* fail;
    const char* expected;
  } cases[] = {
      {"startup", "refused to start up (action 1 answered -3)"},
      {"message", "could not load its resources"},
      {"start", "failed to start (action 2 answered 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    setenv("VH_FAKE_PLUGIN_FAIL", c.fail, 1);
    // One host serves all three cases, so a failed load must leave it fit for the next one.
    EXPECT_NE(LoadError(kFixtures / "fake_plugin").find(c.expected), std::string::npos);
  }
  // The two that got past start-up were shut down again.
  int shutdowns = 0;
  for (const std::string& note : FixtureNotes(host)) {
    shutdowns += note == "shutdown" ? 1 : 0;
  }
  // The "startup" case adds no shutdown, "message" and "start" add one each: 0 + 1 + 1 = 2.
  EXPECT_EQ(shutdowns, 2);

  unsetenv("VH_FAKE_PLUGIN_FAIL");
  // With the forced failure switched off, the host version is the only thing left that can make
  // the start-up answer -3.
  host.setHostVersion(2025000);
  EXPECT_NE(LoadError(kFixtures / "fake_plugin").find("answered -3"), std::string::npos);
}

TEST_F(Loader, AResourceFailureCarriesTheParsersLine) {
  setenv("VH_FAKE_PLUGIN_RES", (scratch / "res").c_str(), 1);
  const std::string error = LoadError(kFixtures / "fake_plugin");
  EXPECT_NE(error.find("could not load its resources: "), std::string::npos) << error;
  // Must hold before the next line takes element 0.
  ASSERT_EQ(host.resourceErrors().size(), 1u);
  EXPECT_NE(error.find(host.resourceErrors()[0]), std::string::npos);
}

TEST_F(Loader, TheActionTableCanBeDrivenDirectly) {
  std::string error;
  // Takes the library file itself, where loadPlugin above is given its folder.
  vh::Plugin* plugin = host.openPlugin(kFixtures / "fake_plugin" / "fake_plugin.so", error);
  ASSERT_NE(plugin, nullptr) << error;
  EXPECT_TRUE(FixtureNotes(host).empty());  // opening runs no action
  EXPECT_EQ(plugin->callMain(VH_ACTION_QUERY), 5);
  // The number the query just answered is itself refused as an action, exactly like the arbitrary
  // 77.
  EXPECT_EQ(plugin->callMain(5), -1);
  EXPECT_EQ(plugin->callMain(77), -1);
  EXPECT_EQ(plugin->startUp(), 1);
  EXPECT_EQ(plugin->startUp(), 1);
  EXPECT_EQ(plugin->startUps(), 2);
  EXPECT_EQ(plugin->sendMessage(0), -1);
  host.unloadPlugin(plugin);  // balances both start-ups
  int shutdowns = 0;
  for (const std::string& note : FixtureNotes(host)) {
    shutdowns += note == "shutdown" ? 1 : 0;
  }
  EXPECT_EQ(shutdowns, 2);
}

}  // namespace
