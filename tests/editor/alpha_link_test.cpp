// The node's link to its material's alpha channel: finding itself there,
// directly or through layer shaders, and the copy button.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/gradient.h"
#include "editor_fixture.h"

namespace {

using namespace editor_test;
using Expectations = std::vector<std::pair<VhNode*, bool>>;

// A layer shader in the alpha channel holding these shaders, one shader
// layer each, in order.
VhNode* AlphaLayers(EditorHost& scene, std::initializer_list<VhNode*> shaders) {
  VhNode* layers = scene.layerShader();
  for (VhNode* s : shaders) {
    scene.host.addShaderLayer(layers, s);
  }
  // Done even for an empty list: the channel then holds a layer shader without layers, to which a
  // case can add a layer of another kind.
  scene.host.setChannelShader(scene.material, kAlpha, layers);
  return layers;
}

// The same layers without a channel. The result belongs to no material until it is passed on as a
// layer, so nested calls build a tree from the innermost shader outwards.
VhNode* Nested(EditorHost& scene, std::initializer_list<VhNode*> shaders) {
  VhNode* layers = scene.layerShader();
  for (VhNode* s : shaders) {
    scene.host.addShaderLayer(layers, s);
  }
  return layers;
}

// A shader the search never matches, used as a filler layer and as the former alpha shader.
VhNode* Noise(EditorHost& scene) {
  return scene.host.createShader(vh::kTypeNoiseShader);
}

struct SearchCase {
  const char* name;
  // Sets up the scene and returns nodes with the answer each should get. The pointers belong to
  // the scene passed in and are valid only as long as it is.
  std::function<Expectations(EditorHost&)> build;
};

// The cases fix the search order. A Vapora directly in the alpha channel is the match; a layer
// shader there is searched through its shader layers, depth first, and the first Vapora met is the
// match. A node counts as being in the alpha channel only if that match is the node itself, so of
// several Vapora nodes at most one gets true.
TEST(AlphaLink, TheNodeFindsItselfInTheAlphaChannel) {
  const SearchCase cases[] = {
      {"the alpha shader itself",
       [](EditorHost& s) -> Expectations {
         return {{s.vaporaIn(kAlpha), true}};
       }},
      {"another Vapora is the alpha shader",
       [](EditorHost& s) -> Expectations {
         // Both nodes are in the same material, so the answer has to depend on which one asks.
         VhNode* node = s.vaporaIn(kColour);
         VhNode* other = s.vaporaIn(kAlpha);
         return {{node, false}, {other, true}};
       }},
      {"only in the colour channel",
       [](EditorHost& s) -> Expectations {
         return {{s.vaporaIn(kColour), false}};
       }},
      {"nested: second layer holds a layer shader holding the node",
       [](EditorHost& s) -> Expectations {
         VhNode* node = s.vapora();
         AlphaLayers(s, {Noise(s), Nested(s, {node})});
         return {{node, true}};
       }},
      {"four layer shaders deep",
       [](EditorHost& s) -> Expectations {
         VhNode* node = s.vapora();
         // Three nested layer shaders plus the one in the channel make four above the node.
         AlphaLayers(s, {Nested(s, {Nested(s, {Nested(s, {node})})})});
         return {{node, true}};
       }},
      {"the first match wins",
       [](EditorHost& s) -> Expectations {
         VhNode* a = s.vapora();
         VhNode* b = s.vapora();
         // b is in the channel too but comes second, so it gets false and its copy button stays
         // enabled. What a press does then is tested further down.
         AlphaLayers(s, {a, Noise(s), b});
         return {{a, true}, {b, false}};
       }},
      {"depth first: a nested match comes before a later layer",
       [](EditorHost& s) -> Expectations {
         VhNode* a = s.vapora();
         VhNode* b = s.vapora();
         // b is one level down and a is two. A search level by level would meet b first; depth
         // first meets a.
         AlphaLayers(s, {Nested(s, {Noise(s), a}), b});
         return {{a, true}, {b, false}};
       }},
      {"a layer of another kind is not used",
       [](EditorHost& s) -> Expectations {
         VhNode* node = s.vaporaIn(kColour);
         VhNode* layers = AlphaLayers(s, {});
         // The image layer links to the node in the very parameter a shader layer uses, and the
         // node is in the document through the colour channel. Only the kind of the layer can rule
         // it out.
         s.host.addLayer(layers, vh::kLayerImage)
             ->params.setLinkSerial(vh::kLayerLink, node->serial);
         return {{node, false}};
       }},
      {"a material of another type",
       [](EditorHost& s) -> Expectations {
         VhNode* other = s.host.createMaterial(s.document, 1011125);
         VhNode* node = s.vapora();
         // The node does have a material, but not a standard one, so there is no alpha channel to
         // search.
         s.host.insertShader(other, node);
         return {{node, false}};
       }},
      {"no material",
       [](EditorHost& s) -> Expectations {
         return {{s.vapora(), false}};
       }},
      {"no layer library",
       [](EditorHost& s) -> Expectations {
         VhNode* node = s.vapora();
         AlphaLayers(s, {node});
         // The node would be found in this scene with the library present. Without it the layers
         // cannot be walked and the answer is false.
         s.host.setLayerLibraryAvailable(false);
         return {{node, false}};
       }},
  };
  for (const SearchCase& c : cases) {
    // A new scene for each case, since a case may change the host itself, for example by
    // withholding the library.
    EditorHost scene;
    for (const auto& [node, expected] : c.build(scene)) {
      EXPECT_EQ(scene.inAlpha(node), expected) << c.name;
      // The button is enabled exactly when the node is not the match.
      EXPECT_EQ(scene.host.parameterEnabled(node, kButtonAlphaCopy), !expected) << c.name;
    }
  }
}

// What a press of the copy button changed in the scene.
struct Effects {
  std::int64_t refreshes = 0;  // message 5 to the material
  std::int64_t updates = 0;
  std::int64_t events = 0;
  // A net change, so it can be negative: -1 when the former shader was freed and no copy took its
  // place.
  std::int64_t nodes = 0;  // live nodes added
  std::int64_t baseMessages = 0;
};

// Reads the counters on both sides of the press, so whatever the test did to build the scene is
// left out. The updates are those of scene.material only; a test that uses another material has to
// look at that one itself.
Effects Press(EditorHost& scene, VhNode* node) {
  const auto before = scene.host.counters();
  const std::int64_t refreshes = scene.materialMessages(VH_MSG_UPDATE);
  const std::int64_t updates = scene.material->updateCalls;
  // The press is expected to be accepted even where the copy then does nothing.
  EXPECT_TRUE(scene.host.pressButton(node, kButtonAlphaCopy));
  const auto after = scene.host.counters();
  // Filled by position: the order must follow the fields of Effects, and as they share one type
  // the compiler would not notice a swap.
  return {scene.materialMessages(VH_MSG_UPDATE) - refreshes, scene.material->updateCalls - updates,
          after.events - before.events, after.liveNodes - before.liveNodes,
          after.baseMessageCalls - before.baseMessageCalls};
}

TEST(AlphaLink, TheCopyPutsAnIndependentEqualNodeIntoTheAlphaChannel) {
  EditorHost scene;
  VhNode* node = scene.vaporaIn(kColour);
  VhContainer& data = scene.host.container(node);
  // Used twice: the copy must take over 0.7, and must keep it when the original is changed to 0.1
  // later.
  data.setFloat(1001, 0.7);
  data.setInt32(kGradientMode, 1);
  data.setFloat(1021, 0.125);
  VhNode* previous = Noise(scene);
  scene.host.setChannelShader(scene.material, kAlpha, previous);
  // Saved while the shader is alive. After the press the pointer is dangling, and a new node could
  // have the same address, so the serial is needed to tell them apart.
  const std::uint64_t previousSerial = previous->serial;
  // Switched off, so that the press has to switch the channel on.
  scene.host.container(scene.material).setBool(kAlphaEnable, false);
  // Read after the former alpha shader was made, so the difference at the end is the copy's own
  // noise child alone.
  const std::int64_t children = scene.host.counters().noiseAllocated;

  const Effects e = Press(scene, node);
  EXPECT_EQ(e.baseMessages, 1);  // the button's message goes on to the base handler

  VhNode* copy = scene.host.channelShader(scene.material, kAlpha);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, node);
  EXPECT_EQ(copy->type, kVaporaType);
  EXPECT_EQ(copy->parent, scene.material);
  EXPECT_EQ(scene.material->children.front(), copy);  // inserted first
  const VhContainer& m = scene.host.container(scene.material);
  // Being in the material's list is not enough: the channel finds its shader through this link.
  EXPECT_EQ(m.getLinkSerial(kAlphaShaderLink), copy->serial);
  EXPECT_TRUE(m.getBool(kAlphaEnable));
  EXPECT_EQ(m.getInt32(kMaterialParam2008), 1);

  // The original stays; the former alpha shader is gone.
  EXPECT_EQ(scene.host.channelShader(scene.material, kColour), node);
  EXPECT_FALSE(scene.alive(previous, previousSerial));

  // Equal parameters, its own container and its own noise child.
  const VhContainer& c = scene.host.container(copy);
  // Equal counts, and each id of the original present in the copy, mean that the copy has no extra
  // entries either.
  ASSERT_EQ(c.entries.size(), data.entries.size());
  for (const auto& [id, value] : data.entries) {
    ASSERT_TRUE(c.has(id)) << id;
    EXPECT_EQ(c.find(id)->kind, value.kind) << id;
    // For an entry that is not a number this only compares the defaults, so the gradient is
    // checked separately below.
    EXPECT_EQ(c.getFloat(id), data.getFloat(id)) << id;
  }
  ASSERT_NE(c.getGradient(6504), nullptr);
  EXPECT_EQ(c.getGradient(6504)->knots.size(), data.getGradient(6504)->knots.size());
  data.setFloat(1001, 0.1);
  EXPECT_EQ(c.getFloat(1001), 0.7);
  EXPECT_EQ(scene.host.counters().noiseAllocated - children, 1);

  // Refreshed once for the removal and once for the copy.
  EXPECT_EQ(e.refreshes, 2);
  EXPECT_EQ(e.updates, 2);
  EXPECT_EQ(e.events, 2);
  EXPECT_EQ(scene.host.counters().lastEventFlags, 0);
  // Two nodes added and the former alpha shader freed: 2 - 1 = 1.
  EXPECT_EQ(e.nodes, 1);  // the copy and its child for the noise shader

  // The copy is the alpha shader now, the original is not.
  EXPECT_TRUE(scene.inAlpha(copy));
  EXPECT_FALSE(scene.inAlpha(node));
}

// With nothing to remove, the refresh for the removal drops out, and both new nodes show in the
// net count.
TEST(AlphaLink, TheCopyIntoAnEmptyAlphaChannelRefreshesOnce) {
  EditorHost scene;
  VhNode* node = scene.vaporaIn(kColour);
  const Effects e = Press(scene, node);
  VhNode* copy = scene.host.channelShader(scene.material, kAlpha);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, node);
  EXPECT_TRUE(scene.host.channelEnabled(scene.material, kAlpha));
  EXPECT_EQ(e.refreshes, 1);
  EXPECT_EQ(e.nodes, 2);  // the copy and its noise child
}

TEST(AlphaLink, AFailedCloneLeavesTheAlphaChannelEmpty) {
  EditorHost scene;
  VhNode* node = scene.vaporaIn(kColour);
  VhNode* previous = Noise(scene);
  scene.host.setChannelShader(scene.material, kAlpha, previous);
  const std::uint64_t previousSerial = previous->serial;
  // Makes the next clone fail.
  scene.host.faults().failOn(vh::FaultOp::Clone, 1);

  const Effects e = Press(scene, node);
  // The former shader is freed before the clone is tried, so a failure does not bring it back. The
  // channel ends up empty and the pressed node survives.
  EXPECT_FALSE(scene.alive(previous, previousSerial));
  EXPECT_EQ(scene.host.channelShader(scene.material, kAlpha), nullptr);
  EXPECT_TRUE(scene.host.isAlive(node));
  EXPECT_EQ(e.refreshes, 1);  // for the removal only
  // Only the former shader is missing; nothing half-made stays behind.
  EXPECT_EQ(e.nodes, -1);
}

TEST(AlphaLink, TheCopyDoesNothingOutsideAStandardMaterial) {
  EditorHost scene;
  VhNode* other = scene.host.createMaterial(scene.document, 1011125);
  VhNode* node = scene.vapora();
  scene.host.insertShader(other, node);
  // In no material at all, the second way to have no alpha channel to copy into.
  VhNode* loose = scene.vapora();

  for (VhNode* n : {node, loose}) {
    // Taken besides the counters in Press because Effects has no count of noise shaders made. A
    // copy that was created and freed again would leave e.nodes at 0 but would show here.
    const auto before = scene.host.counters();
    const Effects e = Press(scene, n);
    EXPECT_EQ(e.events, 0);
    EXPECT_EQ(e.nodes, 0);
    EXPECT_EQ(scene.host.counters().noiseAllocated, before.noiseAllocated);
    EXPECT_EQ(other->messageCalls[VH_MSG_UPDATE], 0);
  }
  // Looks for the entry itself, so even a link written with an empty value would be noticed.
  EXPECT_EQ(scene.host.container(other).entries.count(kAlphaShaderLink), 0u);
}

// Pressing the copy on a node that the alpha channel already holds would
// free the node while its own command runs; the press must leave the scene
// as it was (the sanitizer build checks that nothing freed is touched).
TEST(AlphaLink, TheCopyLeavesANodeInsideTheAlphaChannelAlone) {
  struct MendCase {
    const char* name;
    std::function<VhNode*(EditorHost&)> build;  // the node to press on
  };
  const MendCase cases[] = {
      {"the alpha shader itself", [](EditorHost& s) { return s.vaporaIn(kAlpha); }},
      {"the first Vapora of the alpha layers",
       [](EditorHost& s) {
         VhNode* node = s.vapora();
         AlphaLayers(s, {Noise(s), node});
         return node;
       }},
      {"a later Vapora of the alpha layers",
       [](EditorHost& s) {
         VhNode* later = s.vapora();
         // The first Vapora is the match, so the search gives false for the later one and its
         // button is enabled. Yet it hangs below the alpha shader, and replacing that shader would
         // free it along with the other layers.
         AlphaLayers(s, {s.vapora(), Noise(s), later});
         return later;
       }},
      {"a later Vapora in nested alpha layers",
       [](EditorHost& s) {
         VhNode* later = s.vapora();
         // Here the node is two layer shaders below the one in the channel, and again a Vapora in
         // an earlier layer is the match.
         AlphaLayers(s, {s.vapora(), Nested(s, {Noise(s), Nested(s, {later})})});
         return later;
       }},
      {"a later Vapora four layer shaders deep",
       [](EditorHost& s) {
         VhNode* later = s.vapora();
         AlphaLayers(s, {s.vapora(), Nested(s, {Nested(s, {Nested(s, {later})})})});
         return later;
       }},
      {"in the alpha layers without the layer library",
       [](EditorHost& s) {
         VhNode* node = s.vapora();
         AlphaLayers(s, {node});
         // The layers cannot be walked now, but the node is still below the alpha shader in the
         // node tree and would be freed with it.
         s.host.setLayerLibraryAvailable(false);
         return node;
       }},
  };
  for (const MendCase& c : cases) {
    EditorHost scene;
    // A shader before the alpha one in the material's list, whose order the
    // press must keep too.
    scene.host.setChannelShader(scene.material, kColour, Noise(scene));
    VhNode* node = c.build(scene);
    // What the checks need is recorded before the press. Afterwards node and alpha are only
    // compared as addresses, so a failing press is reported without reading freed nodes here.
    const std::uint64_t serial = node->serial;
    VhNode* alpha = scene.host.channelShader(scene.material, kAlpha);
    // A copy of the list, so its order is compared as well as its members.
    const std::vector<VhNode*> shaders = scene.material->children;
    const std::int64_t nodes = scene.host.counters().liveNodes;

    const Effects e = Press(scene, node);
    EXPECT_TRUE(scene.alive(node, serial)) << c.name;
    EXPECT_EQ(scene.host.channelShader(scene.material, kAlpha), alpha) << c.name;
    EXPECT_EQ(scene.material->children, shaders) << c.name;
    EXPECT_EQ(scene.host.counters().liveNodes, nodes) << c.name;
    // A press that changes nothing must not announce a change either.
    EXPECT_EQ(e.refreshes, 0) << c.name;
    EXPECT_EQ(e.events, 0) << c.name;
  }
}

}  // namespace
