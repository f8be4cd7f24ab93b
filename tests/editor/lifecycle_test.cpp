// The node's private noise child over the node's life: released once, never
// retried after a failed allocation, and balanced over scene operations.
#include <gtest/gtest.h>

#include "core/gradient.h"
#include "editor_fixture.h"

namespace {

using namespace editor_test;

// The plug-in's own callbacks, for calls the host makes only at set moments.
const VhNodeCallbacks& Callbacks(VhNode* node) {
  return static_cast<vh::PluginShaderNode*>(node)->callbacks;
}
VhInstance* Instance(VhNode* node) {
  return static_cast<vh::PluginShaderNode*>(node)->instance;
}

TEST(Lifecycle, FreeReleasesTheChildOnceAndInitThenMakesAFreshOne) {
  EditorHost scene;
  VhNode* node = scene.vapora();
  const auto start = scene.host.counters();

  Callbacks(node).free(Instance(node), node);
  Callbacks(node).free(Instance(node), node);
  EXPECT_EQ(scene.host.counters().noiseFreed - start.noiseFreed, 1);

  Callbacks(node).init(Instance(node), node, 0);
  EXPECT_EQ(scene.host.counters().noiseAllocated - start.noiseAllocated, 1);
  // Freeing the node releases the fresh child too.
  scene.host.freeNode(node);
  EXPECT_EQ(scene.host.counters().noiseFreed - start.noiseFreed, 2);
  EXPECT_EQ(scene.host.counters().noiseAllocated - start.noiseAllocated, 1);
}

TEST(Lifecycle, AFailedChildAllocationIsNeverRetried) {
  EditorHost scene;
  scene.host.faults().failOn(vh::FaultOp::NodeAlloc, 1);
  VhNode* node = scene.vapora();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(scene.host.faults().calls(vh::FaultOp::NodeAlloc), 1);
  EXPECT_EQ(scene.host.counters().noiseAllocated, 0);

  // Neither a second Init nor a Free followed by an Init tries again.
  Callbacks(node).init(Instance(node), node, 0);
  Callbacks(node).free(Instance(node), node);
  Callbacks(node).init(Instance(node), node, 0);
  EXPECT_EQ(scene.host.faults().calls(vh::FaultOp::NodeAlloc), 1);
  EXPECT_EQ(scene.host.counters().noiseAllocated, 0);

  // It still renders, without distortion.
  EXPECT_EQ(scene.host.initRender(node), 0);
  scene.host.sampleUv(node, 0.5, 0.5);
  scene.host.freeRender(node);
  scene.host.freeNode(node);
  EXPECT_EQ(scene.host.counters().noiseFreed, 0);
}

// Init does the same for a new node and for a copy the host is about to
// fill: the defaults, the default gradient, and the child only once.
TEST(Lifecycle, InitIsTheSameForACopy) {
  EditorHost scene;
  VhNode* fresh = scene.vapora();
  VhNode* copy = scene.vapora();
  VhContainer& data = scene.host.container(copy);
  data.setFloat(1020, 3.5);
  data.setInt32(kGradientMode, 1);
  const auto start = scene.host.counters();

  ASSERT_TRUE(Callbacks(copy).init(Instance(copy), copy, 1));
  EXPECT_EQ(scene.host.counters().noiseAllocated, start.noiseAllocated);
  const VhContainer& expected = scene.host.container(fresh);
  ASSERT_EQ(data.entries.size(), expected.entries.size());
  for (const auto& [id, value] : expected.entries) {
    ASSERT_TRUE(data.has(id)) << id;
    EXPECT_EQ(data.find(id)->kind, value.kind) << id;
    EXPECT_EQ(data.getFloat(id), expected.getFloat(id)) << id;
    EXPECT_EQ(data.getInt32(id), expected.getInt32(id)) << id;
  }
  ASSERT_NE(data.getGradient(6504), nullptr);
  EXPECT_EQ(data.getGradient(6504)->knots.size(), 5u);

  // The host's own copy runs Init as a copy's and then copies the parameters.
  data.setFloat(1020, 2.25);
  VhNode* clone = scene.host.clone(copy);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(scene.host.container(clone).getFloat(1020), 2.25);
  EXPECT_EQ(scene.host.counters().noiseAllocated - start.noiseAllocated, 1);
}

TEST(Lifecycle, ChildrenAreAllocatedAndFreedInEqualNumbers) {
  const std::int64_t blocks = [] {
    EditorHost probe;
    return probe.host.counters().liveMemoryBlocks;
  }();
  {
    EditorHost scene;
    const auto start = scene.host.counters();
    VhNode* node = scene.vaporaIn(kColour);
    VhNode* loose = scene.host.clone(node);
    ASSERT_NE(loose, nullptr);
    scene.host.pressButton(node, kButtonAlphaCopy);
    scene.host.pressButton(node, kButtonAlphaCopy);  // replaces the first copy
    VhNode* alphaCopy = scene.host.channelShader(scene.material, kAlpha);
    ASSERT_NE(alphaCopy, nullptr);
    // Rendering prepares and releases the children without making any.
    scene.host.initRender(alphaCopy);
    scene.host.freeRender(alphaCopy);
    scene.host.freeNode(loose);
    scene.host.freeNode(scene.material);

    const auto end = scene.host.counters();
    EXPECT_EQ(end.noiseAllocated - start.noiseAllocated, 4);
    EXPECT_EQ(end.noiseFreed - start.noiseFreed, 4);
  }
  // Nothing the plug-in took from the host's memory is left once the host is gone.
  EditorHost after;
  EXPECT_EQ(after.host.counters().liveMemoryBlocks, blocks);
}

}  // namespace
