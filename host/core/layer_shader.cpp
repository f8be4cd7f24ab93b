/*
 * Builds and walks the ordered layer list of a layer shader. Each layer stores its owner and its
 * own position, which NextLayer uses to step on without a search, so code that removes or reorders
 * layers must renumber them. Nodes of another kind yield null or an empty list.
 */
#include "core/layer_shader.h"

#include <memory>

#include "core/scene_ops.h"

namespace vh {
namespace {

LayerShaderNode* AsLayerShader(VhNode* node) {
  return node != nullptr && node->kind == NodeKind::LayerShader
             ? static_cast<LayerShaderNode*>(node)
             : nullptr;
}

}  // namespace

VhLayer* AddLayer(VhNode* layerShader, std::int32_t kind) {
  LayerShaderNode* node = AsLayerShader(layerShader);
  if (node == nullptr) {
    return nullptr;
  }
  auto layer = std::make_unique<VhLayer>();
  layer->layerShader = node;
  // Taken before the push, so the first layer gets 0 and the third 2.
  layer->index = node->layers.size();
  layer->kind = kind;
  node->layers.push_back(std::move(layer));
  return node->layers.back().get();
}

VhLayer* AddShaderLayer(VhNode* layerShader, VhNode* child, double opacity) {
  // Checked before the child is inserted, so that AddLayer below cannot return null once the child
  // is in the list.
  if (AsLayerShader(layerShader) == nullptr || child == nullptr || !IsShaderKind(child->kind)) {
    return nullptr;
  }
  VhNode* last = layerShader->children.empty() ? nullptr : layerShader->children.back();
  if (!InsertIntoList(layerShader, child, last)) {
    return nullptr;
  }
  VhLayer* layer = AddLayer(layerShader, kLayerShader);
  layer->params.setLinkSerial(kLayerLink, child->serial);
  layer->params.setFloat(kLayerOpacity, opacity);
  return layer;
}

std::vector<VhLayer*> Layers(VhNode* layerShader) {
  std::vector<VhLayer*> result;
  if (LayerShaderNode* node = AsLayerShader(layerShader)) {
    for (const auto& layer : node->layers) {
      result.push_back(layer.get());
    }
  }
  return result;
}

VhLayer* FirstLayer(VhNode* layerShader) {
  LayerShaderNode* node = AsLayerShader(layerShader);
  return node != nullptr && !node->layers.empty() ? node->layers.front().get() : nullptr;
}

VhLayer* NextLayer(const VhLayer* layer) {
  if (layer == nullptr) {
    return nullptr;
  }
  LayerShaderNode* node = AsLayerShader(layer->layerShader);
  if (node == nullptr) {
    return nullptr;
  }
  const std::size_t next = layer->index + 1;
  // The slot must still hold this very layer; a stale index gives null instead of a wrong
  // neighbour.
  return next < node->layers.size() && node->layers[layer->index].get() == layer
             ? node->layers[next].get()
             : nullptr;
}

}  // namespace vh
