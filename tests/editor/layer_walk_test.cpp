// Layer shaders that link each other in circles, or link one another twice
// over a long chain (2^30 ways through 30 of them), or thousands that each
// link back to those before: the editor's answers and the copy command still
// end with the right answers, and each search reads a layer shader's layers
// at most once.
#include <gtest/gtest.h>

#include <vector>

#include "editor_fixture.h"

namespace {

using namespace editor_test;

class LayerWalk : public ::testing::Test {
 protected:
  // A layer shader in the material's shader list, whose layers only link
  // other shaders (nothing is its own).
  VhNode* layers() {
    VhNode* node = scene.layerShader();
    scene.host.insertShader(scene.material, node);
    return node;
  }
  void link(VhNode* from, VhNode* to) {
    scene.host.addLayer(from, vh::kLayerShader)->params.setLinkSerial(vh::kLayerLink, to->serial);
  }
  void toAlpha(VhNode* shader) { scene.host.setChannelShader(scene.material, kAlpha, shader); }

  // The enabling of one parameter, and how many layer shaders it read.
  std::pair<bool, std::int64_t> enabled(VhNode* node, std::int32_t id) {
    const std::int64_t before = scene.host.counters().layerReads;
    const bool answer = scene.host.parameterEnabled(node, id);
    return {answer, scene.host.counters().layerReads - before};
  }

  // Presses the copy button; how many layer shaders it read.
  std::int64_t pressCopy(VhNode* node) {
    const std::int64_t before = scene.host.counters().layerReads;
    EXPECT_TRUE(scene.host.pressButton(node, kButtonAlphaCopy));
    return scene.host.counters().layerReads - before;
  }

  // A press that must be refused: the node and the alpha channel's shader
  // stay. Answers how many layer shaders it read.
  std::int64_t pressRefused(VhNode* node) {
    const std::uint64_t serial = node->serial;
    VhNode* alpha = scene.host.channelShader(scene.material, kAlpha);
    const std::int64_t reads = pressCopy(node);
    EXPECT_TRUE(scene.alive(node, serial));
    EXPECT_EQ(scene.host.channelShader(scene.material, kAlpha), alpha);
    return reads;
  }

  // The chain: length layer shaders, each with two layers that both link the
  // next; the last one's layers are given.
  VhNode* chain(int length) {
    std::vector<VhNode*> shaders;
    for (int i = 0; i < length; ++i) {
      shaders.push_back(layers());
    }
    for (int i = 0; i + 1 < length; ++i) {
      link(shaders[i], shaders[i + 1]);
      link(shaders[i], shaders[i + 1]);
    }
    last = shaders.back();
    return shaders.front();
  }

  // Layer shaders 0 to length - 1, each linking itself, one before it (i / 2)
  // and then the next, so that a search meets every one entered before it
  // again, the first few as well as the many after them.
  VhNode* web(int length) {
    std::vector<VhNode*> shaders;
    for (int i = 0; i < length; ++i) {
      shaders.push_back(layers());
    }
    for (int i = 0; i < length; ++i) {
      link(shaders[i], shaders[i]);
      link(shaders[i], shaders[i / 2]);
      if (i + 1 < length) {
        link(shaders[i], shaders[i + 1]);
      }
    }
    last = shaders.back();
    return shaders.front();
  }

  EditorHost scene;
  VhNode* last = nullptr;
};

TEST_F(LayerWalk, ALayerShaderThatLinksItselfIsReadOnce) {
  VhNode* node = scene.vaporaIn(kColour);
  VhNode* alpha = layers();
  link(alpha, alpha);
  toAlpha(alpha);
  EXPECT_EQ(enabled(node, kAlphaGain), std::make_pair(false, std::int64_t{1}));
  EXPECT_EQ(enabled(node, kButtonAlphaCopy), std::make_pair(true, std::int64_t{1}));

  // The node is not inside: the copy replaces the circle.
  EXPECT_EQ(pressCopy(node), 1);
  VhNode* copy = scene.host.channelShader(scene.material, kAlpha);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type, kVaporaType);
  EXPECT_TRUE(scene.inAlpha(copy));
}

TEST_F(LayerWalk, TwoLayerShadersThatLinkEachOtherFindTheNodeBehindTheCircle) {
  VhNode* a = layers();
  VhNode* b = layers();
  link(a, b);
  link(b, a);
  VhNode* node = scene.vapora();
  scene.host.addShaderLayer(b, node);
  toAlpha(a);
  EXPECT_EQ(enabled(node, kAlphaGain), std::make_pair(true, std::int64_t{2}));
  EXPECT_EQ(enabled(node, kButtonAlphaCopy), std::make_pair(false, std::int64_t{2}));

  // The node sits inside the alpha channel's layers: the copy is refused and
  // nothing is freed.
  EXPECT_EQ(pressRefused(node), 2);
}

// Without the node inside, every way through the chain must be ruled out:
// 2^29 of them, read as 30 layer shaders.
TEST_F(LayerWalk, AChainOfDoubleLinksWithoutTheNodeIsReadOnceAlongItsLength) {
  VhNode* node = scene.vaporaIn(kColour);
  toAlpha(chain(30));
  link(last, scene.host.createShader(vh::kTypeNoiseShader));
  EXPECT_EQ(enabled(node, kAlphaGain), std::make_pair(false, std::int64_t{30}));
  EXPECT_EQ(enabled(node, kButtonAlphaCopy), std::make_pair(true, std::int64_t{30}));

  EXPECT_EQ(pressCopy(node), 30);
  VhNode* copy = scene.host.channelShader(scene.material, kAlpha);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type, kVaporaType);
}

TEST_F(LayerWalk, AChainOfDoubleLinksFindsTheNodeAtItsEnd) {
  VhNode* first = chain(30);
  VhNode* node = scene.vapora();
  scene.host.addShaderLayer(last, node);
  VhNode* other = scene.vaporaIn(kColour);
  toAlpha(first);
  EXPECT_EQ(enabled(node, kAlphaGain), std::make_pair(true, std::int64_t{30}));
  EXPECT_EQ(enabled(other, kAlphaGain), std::make_pair(false, std::int64_t{30}));
  EXPECT_EQ(enabled(other, kButtonAlphaCopy), std::make_pair(true, std::int64_t{30}));

  // The copy from the node inside is refused after one way down the chain.
  EXPECT_EQ(pressRefused(node), 30);

  // Refused too when the search finds no memory to keep its way down: it
  // cannot rule the node out.
  scene.host.faults().failOn(vh::FaultOp::MemoryAlloc, 1, true);
  pressRefused(node);
  scene.host.faults().disarm(vh::FaultOp::MemoryAlloc);
  EXPECT_GT(scene.host.faults().calls(vh::FaultOp::MemoryAlloc), 0);
}

TEST_F(LayerWalk, ThousandsOfLayerShadersLinkingBackAreEachReadOnce) {
  constexpr int kLength = 5000;
  VhNode* first = web(kLength);
  VhNode* node = scene.vapora();
  scene.host.addShaderLayer(last, node);
  VhNode* other = scene.vaporaIn(kColour);
  toAlpha(first);
  EXPECT_EQ(enabled(node, kAlphaGain), std::make_pair(true, std::int64_t{kLength}));
  EXPECT_EQ(enabled(node, kButtonAlphaCopy), std::make_pair(false, std::int64_t{kLength}));
  EXPECT_EQ(enabled(other, kAlphaGain), std::make_pair(false, std::int64_t{kLength}));
  EXPECT_EQ(pressRefused(node), kLength);
}

// The first 16 layer shaders a search enters cost it no memory of the host's,
// so a host out of memory still gets the right answers in any scene a user
// builds. The 17th needs memory: without it the search cannot rule out a
// circle and finds nothing, and the copy from the node is refused.
class LayerWalkWithoutMemory : public LayerWalk, public ::testing::WithParamInterface<int> {};

TEST_P(LayerWalkWithoutMemory, FindsTheNodeOnlyWhereNoMemoryIsNeeded) {
  const int length = GetParam();
  VhNode* first = web(length);
  VhNode* node = scene.vapora();
  scene.host.addShaderLayer(last, node);
  toAlpha(first);
  scene.host.faults().failOn(vh::FaultOp::MemoryAlloc, 1, true);
  const bool found = length <= 16;
  EXPECT_EQ(enabled(node, kAlphaGain), std::make_pair(found, std::int64_t{16}));
  EXPECT_EQ(enabled(node, kButtonAlphaCopy), std::make_pair(!found, std::int64_t{16}));
  pressRefused(node);
  scene.host.faults().disarm(vh::FaultOp::MemoryAlloc);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LayerWalkWithoutMemory, ::testing::Values(16, 17));

}  // namespace
