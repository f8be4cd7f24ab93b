// Ending the host for the process's exit leaves the host's own nodes to the
// end of the process, but a plug-in must see the same end as when the host
// is destroyed: every node of its own freed (free, then destroy, children
// between), whatever holds it, and itself shut down and unloaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host.h"
#include "core/live_counts.h"
#include "core/scene_ops.h"
#include "probe_type.h"

namespace {

constexpr std::int32_t kVaporaType = 1063482;

struct LiveNow {
  std::int64_t memoryBlocks, strings, values, gradients, renderData, resources;
  bool operator==(const LiveNow&) const = default;
};

LiveNow Now() {
  const vh::LiveCounts& l = vh::Live();
  return {l.memoryBlocks.load(), l.strings.load(),    l.values.load(),
          l.gradients.load(),    l.renderData.load(), l.resources.load()};
}

struct Ended {
  std::vector<std::string> probeCalls;
  LiveNow live{};
  std::int64_t noiseUnfreed = -1;  // only where the host is still there to ask
  std::size_t plugins = 0;
};

// A document whose material lists a Vapora node (with its private noise), a
// probe node holding another and a noise shader; beside it, in no document,
// a probe node and a Vapora node in a layer shader.
void BuildScene(vh::Host& host, const VhResource& resource) {
  std::string error;
  ASSERT_NE(host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error), nullptr) << error;
  ASSERT_TRUE(probe::Register(host, probe::Callbacks(), resource));
  VhNode* document = host.createDocument();
  VhNode* material = host.createMaterial(document);
  VhNode* vapora = host.createShader(kVaporaType);
  VhNode* outer = host.createShader(probe::kType);
  VhNode* inner = host.createShader(probe::kType);
  VhNode* noise = host.createShader(vh::kTypeNoiseShader);
  ASSERT_TRUE(vapora && outer && inner && noise);
  host.insertShader(material, vapora);
  host.insertShader(material, outer, vapora);
  host.insertShader(material, noise, outer);
  ASSERT_TRUE(vh::InsertIntoList(outer, inner, nullptr));
  host.createShader(probe::kType);
  VhNode* layers = host.createShader(vh::kTypeLayerShader);
  ASSERT_TRUE(vh::InsertIntoList(layers, host.createShader(kVaporaType), nullptr));
}

TEST(ProcessExit, APluginSeesTheSameEndAsWhenTheHostIsDestroyed) {
  VhResource resource = probe::MakeResource();
  const LiveNow before = Now();

  Ended destroyed;
  probe::Calls() = probe::Log{};
  {
    vh::Host host;
    BuildScene(host, resource);
  }
  destroyed.probeCalls = probe::Calls().calls;
  destroyed.live = Now();

  Ended forExit;
  probe::Calls() = probe::Log{};
  {
    vh::Host host;
    BuildScene(host, resource);
    host.endForProcessExit();
    forExit.probeCalls = probe::Calls().calls;
    forExit.live = Now();
    const vh::HostCounters counters = host.counters();
    forExit.noiseUnfreed = counters.noiseAllocated - counters.noiseFreed;
    forExit.plugins = host.plugins().size();
    EXPECT_EQ(probe::Calls().alive, 0);
  }  // what was left is deleted now, without a second call to anyone
  EXPECT_EQ(probe::Calls().calls, forExit.probeCalls);

  EXPECT_EQ(forExit.probeCalls, destroyed.probeCalls);
  EXPECT_EQ(forExit.probeCalls,
            (std::vector<std::string>{"alloc", "init", "alloc", "init", "alloc", "init", "free",
                                      "free", "destroy", "destroy", "free", "destroy"}));
  EXPECT_EQ(forExit.live, before);
  EXPECT_EQ(destroyed.live, before);
  EXPECT_EQ(forExit.noiseUnfreed, 0);
  EXPECT_EQ(forExit.plugins, 0u);
}

}  // namespace
