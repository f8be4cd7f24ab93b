#include "core/cloning.h"

#include <map>
#include <new>
#include <vector>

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

// The copy of node and everything in its list, and where each went, before
// any link is redirected.
VhNode* CopyTree(const VhNode* node, SerialMap& copies, std::vector<VhNode*>& made) {
  VhNode* copy = NewOfSameType(node);
  if (copy == nullptr) {
    return nullptr;
  }
  copy->data = node->data;
  copies.emplace(node->serial, copy->serial);
  made.push_back(copy);
  for (const VhNode* child : node->children) {
    VhNode* childCopy = CopyTree(child, copies, made);
    if (childCopy == nullptr) {
      FreeNode(copy);
      return nullptr;
    }
    InsertIntoList(copy, childCopy, copy->children.empty() ? nullptr : copy->children.back());
  }
  if (node->kind == NodeKind::LayerShader) {
    const auto* from = static_cast<const LayerShaderNode*>(node);
    auto* to = static_cast<LayerShaderNode*>(copy);
    for (const auto& layer : from->layers) {
      auto layerCopy = std::make_unique<VhLayer>(*layer);
      layerCopy->layerShader = to;
      to->layers.push_back(std::move(layerCopy));
    }
  }
  return copy;
}

// A link from anywhere in the copy to anywhere in the original goes to the
// copy: a material's layer shader that links a shader beside it in the
// material's list then links that shader's copy.
VhNode* CloneTree(const VhNode* node) {
  SerialMap copies;
  std::vector<VhNode*> made;
  VhNode* copy = CopyTree(node, copies, made);
  if (copy == nullptr) {
    return nullptr;
  }
  for (VhNode* each : made) {
    Redirect(each->data, copies);
    if (each->kind == NodeKind::LayerShader) {
      for (const auto& layer : static_cast<LayerShaderNode*>(each)->layers) {
        Redirect(layer->params, copies);
      }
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
