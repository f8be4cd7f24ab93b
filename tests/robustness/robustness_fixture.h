// A host with the plug-in loaded and a scene to put nodes with unusual
// parameter values into: a document with render settings and a standard
// material whose colour channel holds the node under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "reliability/reliability_host.h"
#include "render/render_job.h"

namespace robustness {

class RobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(reliability::LoadVapora(host), nullptr);
    document = host.createDocument();
    settings = host.createRenderSettings(document);
    material = host.createMaterial(document);
    baseline = reliability::Balance::Of(host);
  }

  void TearDown() override {
    for (VhNode* node : nodes) {
      host.freeNode(node);
    }
    EXPECT_EQ(reliability::Balance::Of(host), baseline);
  }

  // A fresh node with its defaults, in the material's colour channel.
  VhNode* newNode() {
    VhNode* node = host.createShader(reliability::kVaporaType);
    EXPECT_NE(node, nullptr);
    host.setChannelShader(material, reliability::kColour, node);
    nodes.push_back(node);
    return node;
  }

  // The node sampled on a grid over the UV square and a little beyond, in
  // one channel, on this thread.
  std::vector<VhVector> samples(VhNode* node, std::int32_t channel) {
    std::vector<VhVector> out;
    host.initRender(node);
    for (int j = 0; j <= 8; ++j) {
      for (int i = 0; i <= 8; ++i) {
        out.push_back(host.sampleUv(node, -0.1 + 0.15 * i, -0.1 + 0.15 * j, channel));
      }
    }
    host.freeRender(node);
    return out;
  }

  // The preview renderer's picture of the node, colour and alpha channel.
  vh::render::Image render(VhNode* node, int threads) {
    vh::render::RenderJob job;
    job.document = document;
    job.colour = {node, reliability::kColour};
    job.alpha = {node, reliability::kAlpha};
    job.hasAlpha = true;
    job.width = 12;
    job.height = 10;
    job.threads = threads;
    job.tileSize = 4;
    return vh::render::Render(*host.tables().shader, job);
  }

  vh::Host host;
  VhNode* document = nullptr;
  VhNode* settings = nullptr;
  VhNode* material = nullptr;
  std::vector<VhNode*> nodes;
  reliability::Balance baseline;
};

}  // namespace robustness
