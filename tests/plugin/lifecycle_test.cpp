// A node's noise child over Free, Init and clones, and what a node does when
// one of the host's allocations fails.
#include <gtest/gtest.h>

#include "plugin_fixture.h"

namespace vapora_test {
namespace {

using vh::FaultOp;

// Both differences start from the baseline that SetUp takes before the plug-in is loaded, so they
// cover only the running test.
class PluginLifecycle : public PluginTest {
 protected:
  std::int64_t noiseMade() { return host.counters().noiseAllocated - baseline.noiseAllocated; }
  std::int64_t noiseFreed() { return host.counters().noiseFreed - baseline.noiseFreed; }
};

TEST_F(PluginLifecycle, FreeThenInitMakesAFreshChild) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  VhNode* first = childOf(node);
  ASSERT_NE(first, nullptr);

  // From here on the old pointer is only compared with the host's live nodes, never followed.
  RunFree(node);
  EXPECT_FALSE(host.isAlive(first));
  EXPECT_EQ(noiseFreed(), 1);
  RunFree(node);  // nothing left to free
  EXPECT_EQ(noiseFreed(), 1);

  // 5.0 differs from the 1.0 expected below, so the check shows that Init writes 1020 again
  // instead of keeping what it finds.
  host.container(node).setFloat(1020, 5.0);
  EXPECT_TRUE(RunInit(node));
  EXPECT_EQ(host.container(node).getFloat(1020), 1.0);
  // One child came with the node and one with this Init. Since the first was freed, a single one
  // is left in the world.
  EXPECT_EQ(noiseMade(), 2);
  const std::vector<VhNode*> children = UnlistedNoiseNodes(host);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->data.getInt32(1024), 665);
  EXPECT_EQ(children[0]->data.getInt32(1022), 2099);
}

TEST_F(PluginLifecycle, ASecondInitKeepsTheChildAndForgetsItsPreparations) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  VhNode* child = childOf(node);
  ASSERT_NE(child, nullptr);
  // One preparation is open when Init runs again. The later freeRender passes nothing on to the
  // child, so Init must have set the node's count of preparations back to zero.
  host.initRender(node);
  EXPECT_TRUE(RunInit(node));
  EXPECT_EQ(noiseMade(), 1);
  EXPECT_EQ(UnlistedNoiseNodes(host), std::vector<VhNode*>{child});
  host.freeRender(node);
  EXPECT_EQ(child->freeRenderCalls, 0);
}

TEST_F(PluginLifecycle, ACloneGetsItsOwnChildAndTheContainerOnly) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  // 3.0 is not the value Init writes, so finding it in the copy shows that the container was
  // copied after or instead of the defaults.
  host.container(node).setFloat(1020, 3.0);
  VhNode* copy = host.clone(node);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(host.container(copy).getFloat(1020), 3.0);
  // The copy was not made by newNode, so childOf knows nothing of it and its child shows only in
  // the counts.
  EXPECT_EQ(noiseMade(), 2);
  EXPECT_EQ(UnlistedNoiseNodes(host).size(), 2u);
  host.freeNode(node);
  EXPECT_EQ(noiseFreed(), 1);
  host.freeNode(copy);
  EXPECT_EQ(noiseFreed(), 2);
}

TEST_F(PluginLifecycle, WithoutMemoryForTheObjectThereIsNoNode) {
  // A second snapshot is needed because the baseline predates the plug-in, whose own memory would
  // otherwise appear in the comparison.
  const vh::HostCounters before = host.counters();
  host.faults().failOn(FaultOp::MemoryAlloc, 1);
  EXPECT_EQ(host.createShader(kVaporaType), nullptr);
  const vh::HostCounters after = host.counters();
  EXPECT_EQ(after.liveNodes, before.liveNodes);
  EXPECT_EQ(after.liveMemoryBlocks, before.liveMemoryBlocks);
  EXPECT_EQ(noiseMade(), 0);
  host.faults().reset();
  EXPECT_NE(newNode(), nullptr);
}

TEST_F(PluginLifecycle, ANodeWhoseChildFailedRendersUndisplacedAndNeverRetries) {
  // The fault is armed around this one creation only. The node itself still comes into being; what
  // fails is its child, as the count of 0 shows.
  host.faults().failOn(FaultOp::NodeAlloc, 1);
  VhNode* lone = newNode();
  host.faults().reset();
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(noiseMade(), 0);
  // Init reports success without a child, and neither a repeated Init nor one after Free tries to
  // make it: the count stays 0.
  EXPECT_TRUE(RunInit(lone));
  RunFree(lone);
  EXPECT_TRUE(RunInit(lone));
  EXPECT_EQ(noiseMade(), 0);

  VhNode* withChild = newNode();
  ASSERT_NE(withChild, nullptr);
  for (VhNode* node : {lone, withChild}) {
    UseWhiteGradient(host, node);
    host.container(node).setFloat(5000, 1.0);  // the child's colour alone would place the point
    ASSERT_EQ(host.initRender(node), 0);
  }
  // The point is 0.05 from the centre, inside the first band, which ramps up to radius 0.075. The
  // ramp starts 0.0001 further in, so the profile is (0.05 + 0.0001) / (0.075 + 0.0001), about
  // 0.667.
  EXPECT_NEAR(host.sampleUv(lone, 0.45, 0.5).x, 0.0501 / 0.0751, 1e-12);
  // Distance 0.125 is the outer radius of the second band, where the fade begins at that band's
  // value of 0.2.
  EXPECT_NEAR(host.sampleUv(lone, 0.375, 0.5).x, 0.2, 1e-12);
  // The child is sampled at the transformed point, whose third coordinate
  // is always 0; without a child the record keeps what the host gave.
  VhChannelData cd = vh::Host::channelData(0.45, 0.5, 0.7);
  // The same record serves both nodes: the first sample must leave z at 0.7 for the second to show
  // the change to 0.
  host.sample(lone, cd);
  EXPECT_EQ(cd.p.z, 0.7);
  host.sample(withChild, cd);
  EXPECT_EQ(cd.p.z, 0.0);
  host.freeRender(lone);
  host.freeRender(withChild);
}

TEST_F(PluginLifecycle, WithoutAGradientEverySampleIsBlackAndUngraded) {
  host.faults().failOn(FaultOp::GradientCreate, 1);
  VhNode* node = newNode();
  host.faults().reset();
  ASSERT_NE(node, nullptr);
  // Without a gradient the entry is absent altogether, yet the child is still made.
  EXPECT_FALSE(host.container(node).has(6504));
  EXPECT_NE(childOf(node), nullptr);
  host.container(node).setFloat(6500, 0.2);
  ASSERT_EQ(host.initRender(node), 0);
  // Centre, a point in the first band and a corner beyond the cut-off. The comparison is exact, so
  // even a slight lift from grading would fail.
  for (const auto& [u, v] : {std::pair{0.5, 0.5}, {0.45, 0.5}, {0.0, 0.0}}) {
    const VhVector c = host.sampleUv(node, u, v);
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 0.0);
    EXPECT_EQ(c.z, 0.0);
  }
  host.freeRender(node);
}

}  // namespace
}  // namespace vapora_test
