#include "core/shading.h"

#include <algorithm>
#include <vector>

#include "core/noise.h"
#include "core/scene_ops.h"
#include "core/world.h"

namespace vh {
namespace {

bool IsAncestorOrSelf(const VhNode* candidate, const VhNode* node) {
  for (const VhNode* n = node; n != nullptr; n = n->parent) {
    if (n == candidate) {
      return true;
    }
  }
  return false;
}

void PrepareNoise(NoiseShaderNode& node) {
  noise::Settings& s = node.settings;
  s.type = node.data.getInt32(noise::kParamType, noise::kTypeFbm);
  s.octaves = node.data.getFloat(noise::kParamOctaves, noise::kDefaultOctaves);
  s.frequency = node.data.getFloat(noise::kParamFrequency, noise::kDefaultFrequency);
  s.space = node.data.getInt32(noise::kParamSpace, noise::kSpaceUv);
  s.seed = node.data.getInt32(noise::kParamSeed, 0);
  node.lattice.build(s.seed);
}

// Deeper layer shaders than this are not prepared, so that neither
// preparing nor sampling a long chain of them can exhaust the stack.
constexpr int kMaxLayerNesting = 64;

// The shader a shader layer links, or NULL.
VhNode* LinkedShader(const LayerShaderNode& node, const VhLayer& layer) {
  if (layer.kind != kLayerShader) {
    return nullptr;
  }
  const auto serial = layer.params.getLinkSerial(kLayerLink);
  VhNode* child = serial ? ResolveSerial(node.world, *serial, DocumentOf(&node), 0) : nullptr;
  return child != nullptr && IsShaderKind(child->kind) ? child : nullptr;
}

// Whether the shader layers of from lead, at any depth, to target.
bool LeadsTo(const VhNode* from, const VhNode* target) {
  std::vector<const VhNode*> pending{from};
  std::vector<const VhNode*> seen;
  while (!pending.empty()) {
    const VhNode* n = pending.back();
    pending.pop_back();
    if (n == target) {
      return true;
    }
    if (n->kind != NodeKind::LayerShader || std::find(seen.begin(), seen.end(), n) != seen.end()) {
      continue;
    }
    seen.push_back(n);
    const auto& layers = static_cast<const LayerShaderNode&>(*n);
    for (const auto& layer : layers.layers) {
      if (const VhNode* child = LinkedShader(layers, *layer)) {
        pending.push_back(child);
      }
    }
  }
  return false;
}

// The first preparation of a render picks the layers; later ones (the same
// shader in several places) keep them, so that every release undoes exactly
// what the preparations did.
void PrepareLayers(LayerShaderNode& node, const VhInitRenderStruct* irs) {
  static thread_local int nesting = 0;
  if (node.preparations == 0) {
    node.prepared.clear();
    for (const auto& layer : node.layers) {
      VhNode* child = nesting < kMaxLayerNesting ? LinkedShader(node, *layer) : nullptr;
      // A layer that leads back to this shader, up its own chain or through
      // other layer shaders' links, would prepare and sample it forever.
      if (child == nullptr || IsAncestorOrSelf(child, &node) || LeadsTo(child, &node)) {
        continue;
      }
      node.prepared.push_back({child, layer->params.getFloat(kLayerOpacity, 1.0)});
    }
  }
  ++node.preparations;
  ++nesting;
  for (const auto& layer : node.prepared) {
    InitRender(layer.shader, irs);
  }
  --nesting;
}

// Kept out of Sample, whose other cases then need no stack frame of their own.
[[gnu::noinline]] VhVector SampleLayers(const LayerShaderNode& node, const VhChannelData& cd) {
  VhVector result{0.0, 0.0, 0.0};
  for (const auto& layer : node.prepared) {
    VhChannelData local = cd;
    VhVector s{0.0, 0.0, 0.0};
    Sample(layer.shader, &local, &s);
    const double o = layer.opacity;
    result.x = result.x * (1.0 - o) + s.x * o;
    result.y = result.y * (1.0 - o) + s.y * o;
    result.z = result.z * (1.0 - o) + s.z * o;
  }
  return result;
}

}  // namespace

VhInitRenderStruct DefaultInitRenderStruct(VhNode* document) {
  VhInitRenderStruct irs{};
  irs.size = sizeof(VhInitRenderStruct);
  irs.version = VH_ABI_VERSION;
  irs.document = document;
  return irs;
}

std::int32_t InitRender(VhNode* shader, const VhInitRenderStruct* irs) {
  if (shader == nullptr || !IsShaderKind(shader->kind)) {
    return VH_ERROR_ARGUMENT;
  }
  const VhInitRenderStruct fallback = DefaultInitRenderStruct();
  if (irs == nullptr) {
    irs = &fallback;
  }
  ++shader->initRenderCalls;
  switch (shader->kind) {
    case NodeKind::PluginShader: {
      auto* node = static_cast<PluginShaderNode*>(shader);
      return node->callbacks.initRender != nullptr
                 ? node->callbacks.initRender(node->instance, shader, irs)
                 : VH_OK;
    }
    case NodeKind::NoiseShader:
      PrepareNoise(*static_cast<NoiseShaderNode*>(shader));
      shader->world.counters.noisePreparations.fetch_add(1, std::memory_order_relaxed);
      return VH_OK;
    case NodeKind::LayerShader:
      PrepareLayers(*static_cast<LayerShaderNode*>(shader), irs);
      return VH_OK;
    default:
      return VH_ERROR_ARGUMENT;
  }
}

void FreeRender(VhNode* shader) {
  if (shader == nullptr || !IsShaderKind(shader->kind)) {
    return;
  }
  ++shader->freeRenderCalls;
  if (shader->kind == NodeKind::NoiseShader) {
    shader->world.counters.noiseReleases.fetch_add(1, std::memory_order_relaxed);
  }
  if (shader->kind == NodeKind::PluginShader) {
    auto* node = static_cast<PluginShaderNode*>(shader);
    if (node->callbacks.freeRender != nullptr) {
      node->callbacks.freeRender(node->instance, shader);
    }
  } else if (shader->kind == NodeKind::LayerShader) {
    auto* node = static_cast<LayerShaderNode*>(shader);
    if (node->preparations == 0) {
      return;
    }
    for (const auto& layer : node->prepared) {
      FreeRender(layer.shader);
    }
    if (--node->preparations == 0) {
      node->prepared.clear();
    }
  }
}

void Sample(const VhNode* shader, VhChannelData* cd, VhVector* colour) {
  if (colour == nullptr) {
    return;
  }
  *colour = VhVector{0.0, 0.0, 0.0};
  if (shader == nullptr || cd == nullptr) {
    return;
  }
  switch (shader->kind) {
    case NodeKind::PluginShader: {
      const auto* node = static_cast<const PluginShaderNode*>(shader);
      if (node->callbacks.output != nullptr) {
        node->callbacks.output(node->instance, shader, cd, colour);
      }
      return;
    }
    case NodeKind::NoiseShader: {
      const auto* node = static_cast<const NoiseShaderNode*>(shader);
      const double grey = noise::Fractal(node->lattice, node->settings, cd->p);
      *colour = VhVector{grey, grey, grey};
      return;
    }
    case NodeKind::LayerShader:
      *colour = SampleLayers(*static_cast<const LayerShaderNode*>(shader), *cd);
      return;
    default:
      return;
  }
}

}  // namespace vh
