// Layer shaders link their layers' shaders by reference, so a scene file can
// make them link each other in a circle, or in a chain longer than any stack.
// Rendering such a scene ends: a layer that leads back to its own shader is
// left out, a chain is cut at a depth no scene needs, and every preparation
// is undone.
#include <cstring>

#include "core/scene_ops.h"
#include "robustness_fixture.h"

namespace robustness {
namespace {

class LayerLinks : public RobustnessTest {
 protected:
  VhNode* layerShader() {
    VhNode* node = host.createShader(vh::kTypeLayerShader);
    vh::InsertIntoList(material, node, nullptr);
    nodes.push_back(node);
    return node;
  }
  // A shader layer that links target without owning it.
  void link(VhNode* from, VhNode* to) {
    host.addLayer(from, vh::kLayerShader)->params.setLinkSerial(vh::kLayerLink, to->serial);
  }

  // Renders both channels in one job; every preparation must be undone.
  vh::render::Image renderChannels(VhNode* colour, VhNode* alpha) {
    const reliability::Balance before = reliability::Balance::Of(host);
    vh::render::RenderJob job;
    job.document = document;
    job.colour = {colour, reliability::kColour};
    job.alpha = {alpha, reliability::kAlpha};
    job.hasAlpha = true;
    job.width = 6;
    job.height = 6;
    job.threads = 2;
    vh::render::Image image = vh::render::Render(*host.tables().shader, job);
    const reliability::Balance after = reliability::Balance::Of(host);
    EXPECT_EQ(after.noiseUnreleased, before.noiseUnreleased);
    EXPECT_EQ(after.renderData, before.renderData);
    return image;
  }
};

TEST_F(LayerLinks, LayerShadersThatLinkEachOtherInACircleRenderTheirOtherLayers) {
  VhNode* noise = host.createShader(vh::kTypeNoiseShader);
  VhNode* a = layerShader();
  host.addShaderLayer(a, noise);
  VhNode* b = layerShader();
  VhNode* c = layerShader();
  link(a, b);
  link(b, c);
  link(c, a);
  link(c, c);
  VhNode* vapora = host.createShader(reliability::kVaporaType);
  host.addShaderLayer(b, vapora);
  VhNode* alone = layerShader();
  host.addShaderLayer(alone, host.clone(noise));

  // Both channels in one render, so that the circle is entered from two sides.
  const vh::render::Image circle = renderChannels(a, b);
  const vh::render::Image reference = renderChannels(alone, alone);
  ASSERT_EQ(circle.pixels.size(), reference.pixels.size());
  // a keeps its noise layer and drops the one that leads back to it.
  for (std::size_t i = 0; i < circle.pixels.size(); i += 4) {
    EXPECT_EQ(circle.pixels[i], reference.pixels[i]) << i;
  }
}

TEST_F(LayerLinks, AChainLongerThanAnySceneNeedsRendersAndBalances) {
  VhNode* first = layerShader();
  VhNode* last = first;
  for (int i = 0; i < 200; ++i) {
    VhNode* next = layerShader();
    link(last, next);
    last = next;
  }
  host.addShaderLayer(last, host.createShader(reliability::kVaporaType));
  const vh::render::Image image = renderChannels(first, last);
  EXPECT_EQ(image.pixels.size(), 6u * 6u * 4u);
}

}  // namespace
}  // namespace robustness
