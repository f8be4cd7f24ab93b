// The alpha copy frees the alpha channel's shader before it clones the node.
// A node that lives anywhere inside that shader's list, whether or not a
// shader layer links it, would be freed while its own command runs: the
// command must leave the scene as it was.
#include <gtest/gtest.h>

#include "core/scene_ops.h"
#include "reliability/reliability_host.h"

namespace {

using namespace reliability;

struct Placement {
  const char* name;
  // Puts node into the layer shader that will sit in the alpha channel.
  void (*place)(vh::Host& host, VhNode* layerShader, VhNode* node);
};

const Placement kPlacements[] = {
    {"a child no layer links",
     [](vh::Host&, VhNode* layerShader, VhNode* node) {
       vh::InsertIntoList(layerShader, node, nullptr);
     }},
    {"a child an image layer links",
     [](vh::Host& host, VhNode* layerShader, VhNode* node) {
       vh::InsertIntoList(layerShader, node, nullptr);
       host.addLayer(layerShader, vh::kLayerImage)
           ->params.setLinkSerial(vh::kLayerLink, node->serial);
     }},
    {"a child of a nested layer shader no layer links",
     [](vh::Host& host, VhNode* layerShader, VhNode* node) {
       VhNode* inner = host.createShader(vh::kTypeLayerShader);
       host.addShaderLayer(layerShader, inner);
       vh::InsertIntoList(inner, node, nullptr);
     }},
    {"the child of a shader layer, behind a shader layer holding noise",
     [](vh::Host& host, VhNode* layerShader, VhNode* node) {
       host.addShaderLayer(layerShader, host.createShader(vh::kTypeNoiseShader));
       host.addShaderLayer(layerShader, node);
     }},
};

TEST(AlphaCopyInside, ANodeInsideTheAlphaShaderIsNeverFreedByItsOwnCopy) {
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.name);
    vh::Host host;
    ASSERT_NE(LoadVapora(host), nullptr);
    VhNode* document = host.createDocument();
    VhNode* material = host.createMaterial(document);
    VhNode* layerShader = host.createShader(vh::kTypeLayerShader);
    host.setChannelShader(material, kAlpha, layerShader);
    VhNode* node = host.createShader(kVaporaType);
    p.place(host, layerShader, node);
    const std::uint64_t serial = node->serial;
    const std::int64_t nodes = host.counters().liveNodes;

    host.pressButton(node, kButtonAlphaCopy);

    EXPECT_EQ(host.world().findNode(serial), node);
    EXPECT_EQ(host.channelShader(material, kAlpha), layerShader);
    EXPECT_EQ(host.owner(node), material);
    EXPECT_EQ(host.counters().liveNodes, nodes);
    EXPECT_EQ(DanglingLink(host), "");
    // The node still works.
    EXPECT_EQ(host.initRender(node), 0);
    host.freeRender(node);
  }
}

}  // namespace
