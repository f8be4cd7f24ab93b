// A host with the built plug-in loaded, a document and a standard material:
// what the editor tests place Vapora nodes into. One per test, since a
// process holds one host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/host.h"

namespace editor_test {

inline constexpr std::int32_t kVaporaType = 1063482;
inline constexpr std::int32_t kColour = 0;
inline constexpr std::int32_t kAlpha = vh::kAlphaChannel;

inline constexpr std::int32_t kBandEnable[4] = {1000, 1005, 1010, 1015};
inline constexpr std::int32_t kAspectMode = 6002;
inline constexpr std::int32_t kMaterial2004Off = 6000;
inline constexpr std::int32_t kAspect = 6003;
inline constexpr std::int32_t kAlphaGain = 6004;
inline constexpr std::int32_t kGradientMode = 6505;
inline constexpr std::int32_t kButtonAlphaCopy = 11001;
inline constexpr std::int32_t kButtonAbout = 11002;
inline constexpr std::int32_t kButtonHelp = 11003;

// Entries of a standard material the copy writes.
inline constexpr std::int32_t kAlphaShaderLink = 8007;
inline constexpr std::int32_t kAlphaEnable = 1027;
inline constexpr std::int32_t kMaterialParam2008 = 2008;

class EditorHost {
 public:
  explicit EditorHost(const std::string& language = "en-US") {
    host.setLanguage(language);
    std::string error;
    plugin = host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error);
    EXPECT_NE(plugin, nullptr) << error;
    document = host.createDocument();
    material = host.createMaterial(document);
  }

  VhNode* vapora() {
    VhNode* node = host.createShader(kVaporaType);
    EXPECT_NE(node, nullptr);
    return node;
  }

  // A new Vapora node as the shader of one of the material's channels.
  VhNode* vaporaIn(std::int32_t channel) {
    VhNode* node = vapora();
    host.setChannelShader(material, channel, node);
    return node;
  }

  VhNode* layerShader() { return host.createShader(vh::kTypeLayerShader); }

  void renderWith(std::int32_t engine) {
    VhNode* settings = host.createRenderSettings(document);
    host.container(settings).setInt32(vh::kRenderEngine, engine);
  }

  // Whether the node counts as its material's alpha shader: the alpha gain
  // is enabled exactly then.
  bool inAlpha(VhNode* node) { return host.parameterEnabled(node, kAlphaGain); }

  // By serial id: a freed node's address may already hold a new node.
  bool alive(const VhNode* node, std::uint64_t serial) {
    return host.world().findNode(serial) == node;
  }

  std::int64_t materialMessages(std::int32_t id) { return material->messageCalls[id]; }

  vh::Host host;
  vh::Plugin* plugin = nullptr;
  VhNode* document = nullptr;
  VhNode* material = nullptr;
};

}  // namespace editor_test
