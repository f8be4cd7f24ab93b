/*
 * Adds up fixed figures for a node, a layer or a text from the sizes of the data they hold. The
 * walk is recursive: a container costs the sum of its values, and a gradient value adds its own
 * settings container.
 */
#include "core/node_cost.h"

#include "core/gradient.h"

namespace vh {
namespace {

constexpr std::uint64_t kNode = 256;
constexpr std::uint64_t kMaterial = 512;
constexpr std::uint64_t kPluginShader = 1024;
constexpr std::uint64_t kEntry = 64;
constexpr std::uint64_t kText = 32;
constexpr std::uint64_t kGradient = 96;
constexpr std::uint64_t kKnot = 64;
constexpr std::uint64_t kLayer = 128;
constexpr std::uint64_t kName = 64;

// Text and gradients pay on top of their entry, and only when the pointer is set. A 5-byte string
// costs 64 + 32 + 5 = 101; a gradient with two knots and empty settings 64 + 96 + 128 = 288.
std::uint64_t ValueCost(const VhValue& value) {
  std::uint64_t cost = kEntry;
  if (value.kind == VH_DTYPE_STRING && value.text) {
    cost += kText + value.text->size();
  } else if (value.kind == VH_CUSTOMDATA_GRADIENT && value.gradient) {
    cost +=
        kGradient + kKnot * value.gradient->knots.size() + ContainerCost(value.gradient->settings);
  }
  return cost;
}

}  // namespace

std::uint64_t ContainerCost(const VhContainer& container) {
  std::uint64_t cost = 0;
  for (const auto& [id, value] : container.entries) {
    cost += ValueCost(value);
  }
  return cost;
}

std::uint64_t NodeCost(const VhNode& node) {
  const std::uint64_t own = node.kind == NodeKind::Material       ? kMaterial
                            : node.kind == NodeKind::PluginShader ? kPluginShader
                                                                  : kNode;
  return own + ContainerCost(node.data);
}

std::uint64_t LayerCost(const VhLayer& layer) {
  return kLayer + ContainerCost(layer.params);
}

std::uint64_t TextCost(std::string_view text) {
  return kName + text.size();
}

}  // namespace vh
