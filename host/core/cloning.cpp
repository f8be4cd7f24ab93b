/*
 * Deep-copies a node by creating a fresh one of its type, copying its parameters and cloning its
 * children recursively. Each level records which child serial became which new one, then rewrites
 * the links in the parameters, and in the layers of a layer shader, through that map.
 */
#include "core/cloning.h"

#include <map>
#include <new>

#include "core/scene_ops.h"
#include "core/world.h"

namespace vh {
namespace {

using SerialMap = std::map<std::uint64_t, std::uint64_t>;

// Links to serials outside the map keep their target. With 7 copied as 21, a link to 7 becomes 21
// while a link to 3 stays.
void Redirect(VhContainer& container, const SerialMap& copies) {
  for (auto& [id, value] : container.entries) {
    if (value.kind != VH_DTYPE_LINK) {
      continue;
    }
    const auto it = copies.find(value.link.serial);
    if (it != copies.end()) {
      value.link.serial = it->second;
    }
  }
}

VhNode* NewOfSameType(const VhNode* node) {
  World& world = node->world;
  switch (node->kind) {
    case NodeKind::RenderSettings:
      return CreateRenderSettings(world, nullptr, false);
    case NodeKind::Material:
      return CreateMaterial(world, nullptr, node->type);
    case NodeKind::PluginShader:
    case NodeKind::NoiseShader:
    case NodeKind::LayerShader:
      return CreateShader(world, node->type, true);
    default:
      return nullptr;
  }
}

VhNode* CloneTree(const VhNode* node) {
  VhNode* copy = NewOfSameType(node);
  if (copy == nullptr) {
    return nullptr;
  }
  copy->data = node->data;
  SerialMap copies;
  for (const VhNode* child : node->children) {
    VhNode* childCopy = CloneTree(child);
    if (childCopy == nullptr) {
      // One child that cannot be cloned fails the whole clone, so the partly built copy is given
      // up.
      FreeNode(copy);
      return nullptr;
    }
    InsertIntoList(copy, childCopy, copy->children.empty() ? nullptr : copy->children.back());
    copies.emplace(child->serial, childCopy->serial);
  }
  // Waits until every child is copied, because a link may name any of them.
  Redirect(copy->data, copies);
  if (node->kind == NodeKind::LayerShader) {
    const auto* from = static_cast<const LayerShaderNode*>(node);
    auto* to = static_cast<LayerShaderNode*>(copy);
    for (const auto& layer : from->layers) {
      auto layerCopy = std::make_unique<VhLayer>(*layer);
      // The copied layer still points at the original shader, so its owner must be set anew.
      layerCopy->layerShader = to;
      Redirect(layerCopy->params, copies);
      to->layers.push_back(std::move(layerCopy));
    }
  }
  return copy;
}

}  // namespace

VhNode* CloneNode(const VhNode* node) {
  if (node == nullptr || node->kind == NodeKind::Document) {
    return nullptr;
  }
  try {
    return CloneTree(node);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace vh
