/*
 * Tells shader kinds from the others and sets up the fields that nodes start with.
 */
#include "core/node.h"

namespace vh {

bool IsShaderKind(NodeKind kind) {
  return kind == NodeKind::PluginShader || kind == NodeKind::NoiseShader ||
         kind == NodeKind::LayerShader;
}

MaterialNode::MaterialNode(World& world, std::int32_t type, std::uint64_t serial)
    : VhNode(world, NodeKind::Material, type, serial) {
  // Each channel points back at this material, which works because VhNode forbids copying.
  for (int n = 0; n < kChannelCount; ++n) {
    channels[static_cast<std::size_t>(n)] = VhChannel{this, n};
  }
}

PluginShaderNode::PluginShaderNode(World& world, std::int32_t type, std::uint64_t serial,
                                   const VhNodeCallbacks& cbs, int owningPlugin)
    : VhNode(world, NodeKind::PluginShader, type, serial), callbacks(cbs), plugin(owningPlugin) {}

}  // namespace vh

VhNode::VhNode(vh::World& w, vh::NodeKind k, std::int32_t t, std::uint64_t s)
    : world(w), kind(k), type(t), serial(s) {}

// Frees no children: the list holds raw pointers, so whoever deletes a node must deal with them
// separately.
VhNode::~VhNode() = default;
