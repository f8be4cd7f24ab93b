// c4d_main driven action by action, the way a host may call it: start-up
// counting, refused start-ups that leave nothing behind, and the resource
// message.
#include <gtest/gtest.h>

#include "plugin_fixture.h"

namespace vapora_test {
namespace {

using vh::FaultOp;

// Calls the plug-in's entry point directly and compares its return codes with the host's counts of
// resource loads and live resources. The full sequence is start-up, resource message 1, start,
// then shutdown, and shader nodes are created only after the start. Start-ups are counted, so the
// resource goes away with the shutdown that brings the count to 0. Tests use startUpWith where
// they choose the path themselves, and plugin->startUp() where a start-up should simply succeed.
class PluginEntry : public HostTest {
 protected:
  void* tables() { return const_cast<VhHostTables*>(&host.tables()); }
  std::int32_t startUpWith(vh::Plugin* plugin, const char* path) {
    return plugin->callMain(VH_ACTION_STARTUP, tables(), nullptr, const_cast<char*>(path));
  }
  std::int64_t resourceLoads() { return host.faults().calls(FaultOp::ResourceLoad); }

  ScratchDir scratch;
};

TEST_F(PluginEntry, ActionsWithoutARowAnswerTheirFixedCodes) {
  vh::Plugin* plugin = open();
  ASSERT_NE(plugin, nullptr);
  const struct {
    std::int32_t action;
    std::int32_t answer;
  } cases[] = {{VH_ACTION_QUERY, 5}, {5, -1}, {0, -1}, {7, -1}, {-1, -1}, {1000, -1}};
  // The second round repeats the table on a started plug-in, as the answers must not depend on
  // that state.
  for (const bool started : {false, true}) {
    if (started) {
      ASSERT_EQ(plugin->startUp(), 1);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "action " << c.action << (started ? " started" : ""));
      EXPECT_EQ(plugin->callMain(c.action), c.answer);
    }
  }
  // None of the actions above may count as a start-up.
  EXPECT_EQ(plugin->startUps(), 1);
}

TEST_F(PluginEntry, ARefusedStartUpLeavesTheCountSoALaterOneReallyStarts) {
  // Each row has one reason for refusal: 2025099 comes with a path, and 2025100 comes without one.
  const struct {
    const char* why;
    std::int32_t hostVersion;
    bool withPath;
  } cases[] = {{"old host", 2025099, true}, {"no path", 2025100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    vh::Plugin* plugin = open();
    ASSERT_NE(plugin, nullptr);
    host.setHostVersion(c.hostVersion);
    const std::string path = plugin->library().string();
    EXPECT_EQ(startUpWith(plugin, c.withPath ? path.c_str() : nullptr), -3);

    // Without this the first row's old version would refuse the good start-up as well.
    host.setHostVersion(vh::kDefaultHostVersion);
    ASSERT_EQ(plugin->startUp(), 1);
    EXPECT_EQ(plugin->sendMessage(1), 1);
    EXPECT_EQ(plugin->start(), 1);
    ASSERT_NE(host.shaderType(kVaporaType), nullptr);
    VhNode* node = host.createShader(kVaporaType);
    EXPECT_NE(node, nullptr);
    host.freeNode(node);

    // One shutdown balances the one start-up that counted.
    EXPECT_EQ(plugin->callMain(VH_ACTION_SHUTDOWN), 1);
    // Had the refused start-up counted, the count would only go from 2 to 1 here and the resource
    // would stay alive.
    EXPECT_EQ(host.counters().liveResources, baseline.liveResources);
    host.unloadPlugin(plugin);
  }
  EXPECT_TRUE(host.logLines().empty());
}

TEST_F(PluginEntry, TwoStartUpsKeepTheFirstPathUntilTheSecondShutdown) {
  vh::Plugin* plugin = open();
  ASSERT_NE(plugin, nullptr);
  // A folder without res/: resources from it cannot load.
  const std::string elsewhere = (scratch.path() / PluginLibrary().filename()).string();
  ASSERT_EQ(plugin->startUp(), 1);
  ASSERT_EQ(startUpWith(plugin, elsewhere.c_str()), 1);
  // Loading succeeds only from the first path, as the second folder has no res.
  ASSERT_EQ(plugin->sendMessage(1), 1);
  ASSERT_EQ(plugin->start(), 1);

  VhNode* node = host.createShader(kVaporaType);
  ASSERT_NE(node, nullptr);
  // The document opened sits beside the first library, which shows that its path is still the one
  // in use.
  host.pressButton(node, 11003);
  EXPECT_EQ(
      host.openedFiles(),
      std::vector<std::string>{(plugin->library().parent_path() / "vaporashader.pdf").string()});
  host.freeNode(node);

  const std::int64_t resources = host.counters().liveResources;
  EXPECT_EQ(resources, baseline.liveResources + 1);
  // The count goes from 2 to 1, so the resource stays and messages are still answered; the next
  // shutdown takes it to 0 and releases the resource.
  EXPECT_EQ(plugin->callMain(VH_ACTION_SHUTDOWN), 1);
  EXPECT_EQ(host.counters().liveResources, resources);
  EXPECT_EQ(plugin->sendMessage(0), 1);
  EXPECT_EQ(plugin->callMain(VH_ACTION_SHUTDOWN), 1);
  EXPECT_EQ(host.counters().liveResources, resources - 1);

  // The count is back at 0 and the path is gone: the next start-up stores
  // its own path, and resources are requested afresh from there.
  ASSERT_EQ(startUpWith(plugin, elsewhere.c_str()), 1);
  EXPECT_EQ(plugin->sendMessage(1), -1);
  // One load came from the first path and one was tried just now; the failed attempt counts too.
  EXPECT_EQ(resourceLoads(), 2);
}

TEST_F(PluginEntry, MessageZeroLoadsNothingAndOnlyOneIsKnownBesidesIt) {
  vh::Plugin* plugin = open();
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(plugin->startUp(), 1);
  EXPECT_EQ(plugin->sendMessage(0), 1);
  for (const std::int32_t id : {2, 3, -1, 1000}) {
    EXPECT_EQ(plugin->sendMessage(id), -1) << id;
  }
  EXPECT_EQ(resourceLoads(), 0);
  EXPECT_EQ(host.counters().liveResources, baseline.liveResources);
  EXPECT_TRUE(host.logLines().empty());
}

TEST_F(PluginEntry, RepeatedResourceMessagesLoadOnceAndRepeatTheFirstOutcome) {
  const struct {
    const char* name;
    bool failLoad;
    std::int32_t answer;
  } cases[] = {{"loads", false, 1}, {"fails", true, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vh::Plugin* plugin = open();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->startUp(), 1);
    if (c.failLoad) {
      host.faults().failOn(FaultOp::ResourceLoad, 1);
    } else {
      host.faults().reset();
    }
    EXPECT_EQ(plugin->sendMessage(1), c.answer);
    EXPECT_EQ(plugin->sendMessage(1), c.answer);
    // One load for two messages: the outcome is remembered, even a failure, and not tried again.
    EXPECT_EQ(resourceLoads(), 1);
    EXPECT_EQ(host.counters().liveResources, baseline.liveResources + (c.failLoad ? 0 : 1));
    // No shutdown is sent by the test here, so unloading has to see to the release of the
    // resource.
    host.unloadPlugin(plugin);
    EXPECT_EQ(host.counters().liveResources, baseline.liveResources);
  }
}

}  // namespace
}  // namespace vapora_test
