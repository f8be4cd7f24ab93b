// Helpers shared by the fault, robustness and lifecycle programs (this folder
// holds headers only, so it is no test program of its own): loading the
// built plug-in, the node's own callbacks, what a test compares after a
// scenario to see that everything the host handed out came back, and the
// scene's links.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/layer_shader.h"
#include "core/node.h"
#include "support/node_callbacks.h"
#include "support/same_bits.h"

namespace reliability {

inline constexpr std::int32_t kVaporaType = 1063482;
inline constexpr std::int32_t kColour = 0;
inline constexpr std::int32_t kAlpha = vh::kAlphaChannel;

inline constexpr std::int32_t kNoiseStrength = 5000;
inline constexpr std::int32_t kNoiseChild1002 = 5001;
inline constexpr std::int32_t kAspectMode = 6002;
inline constexpr std::int32_t kAlphaGain = 6004;
inline constexpr std::int32_t kGradePower = 6503;
inline constexpr std::int32_t kGradient = 6504;
inline constexpr std::int32_t kGradientMode = 6505;
inline constexpr std::int32_t kButtonAlphaCopy = 11001;
inline constexpr std::int32_t kButtonAbout = 11002;
inline constexpr std::int32_t kButtonHelp = 11003;
inline constexpr std::int32_t kMaterial2004 = 2004;
inline constexpr std::int32_t kMaterial2008 = 2008;

inline vh::Plugin* LoadVapora(vh::Host& host) {
  std::string error;
  vh::Plugin* plugin = host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error);
  EXPECT_NE(plugin, nullptr) << error;
  return plugin;
}

using vapora_test::RunFree;
using vapora_test::RunInit;
using vapora_test::SameBits;

inline std::string Show(const VhVector& c) {
  return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")";
}

// What must come back once a scenario has freed what it made.
using Balance = vh::HostBalance;

// Every link in a container or a layer of the world names a live node (0 is
// the empty link). Answers the first offender, or "".
inline std::string DanglingLink(vh::Host& host) {
  const auto check = [&](const VhContainer& c, const VhNode* holder) -> std::string {
    for (const auto& [id, value] : c.entries) {
      if (value.kind == VH_DTYPE_LINK && value.link.serial != 0 &&
          host.world().findNode(value.link.serial) == nullptr) {
        return "node " + std::to_string(holder->serial) + " entry " + std::to_string(id) +
               " links the freed node " + std::to_string(value.link.serial);
      }
    }
    return {};
  };
  for (const auto& [serial, node] : host.world().nodes()) {
    std::string found = check(node->data, node);
    if (found.empty() && node->kind == vh::NodeKind::LayerShader) {
      for (const VhLayer* layer : vh::Layers(node)) {
        found = check(layer->params, node);
        if (!found.empty()) {
          break;
        }
      }
    }
    if (!found.empty()) {
      return found;
    }
  }
  return {};
}

}  // namespace reliability

namespace vh {

inline std::ostream& operator<<(std::ostream& out, const HostBalance& b) {
  return out << "{nodes " << b.nodes << ", memory " << b.memoryBlocks << ", strings " << b.strings
             << ", values " << b.values << ", gradients " << b.gradients << ", render data "
             << b.renderData << ", resources " << b.resources << ", noise unfreed "
             << b.noiseUnfreed << ", noise preparations open " << b.noiseUnreleased << "}";
}

}  // namespace vh
