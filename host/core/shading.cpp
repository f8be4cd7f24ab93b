#include "core/shading.h"

#include <new>
#include <utility>
#include <vector>

#include "core/layer_graph.h"
#include "core/noise.h"
#include "core/sample_plan.h"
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

std::int32_t PrepareNoise(NoiseShaderNode& node) {
  noise::Settings& s = node.settings;
  s.type = node.data.getInt32(noise::kParamType, noise::kTypeFbm);
  s.octaves = node.data.getFloat(noise::kParamOctaves, noise::kDefaultOctaves);
  s.frequency = node.data.getFloat(noise::kParamFrequency, noise::kDefaultFrequency);
  s.space = node.data.getInt32(noise::kParamSpace, noise::kSpaceUv);
  s.seed = node.data.getInt32(noise::kParamSeed, 0);
  if (!node.plannedOctaves) {
    node.plannedOctaves.reset(new (std::nothrow) noise::Octaves());
    if (!node.plannedOctaves) {
      return VH_ERROR_MEMORY;
    }
    node.octaves = node.plannedOctaves.get();
  }
  *node.plannedOctaves = noise::PlanOctaves(s);
  if (s.seed == 0) {
    node.lattice = &noise::SeedZeroLattice();
    return VH_OK;
  }
  if (!node.seededLattice) {
    node.seededLattice.reset(new (std::nothrow) noise::GradientNoise(s.seed));
    if (!node.seededLattice) {
      node.lattice = &noise::SeedZeroLattice();
      return VH_ERROR_MEMORY;
    }
  } else {
    node.seededLattice->build(s.seed);
  }
  node.lattice = node.seededLattice.get();
  return VH_OK;
}

// Deeper layer shaders than this are not prepared, so that neither
// preparing nor sampling a long chain of them can exhaust the stack.
constexpr int kMaxLayerNesting = 64;

// One outermost preparation of a layer shader on this thread, with what the
// preparations inside it share.
struct Preparation {
  int nesting = 0;
  LayerCycles cycles;
};
thread_local Preparation* t_preparation = nullptr;

// A layer that leads back to its own shader, up its own chain or through
// other layer shaders' links, would prepare and sample it forever.
void PickLayers(LayerShaderNode& node, Preparation& preparation) {
  node.prepared.clear();
  for (const auto& layer : node.layers) {
    VhNode* child = preparation.nesting < kMaxLayerNesting ? LinkedShader(&node, *layer) : nullptr;
    if (child == nullptr || IsAncestorOrSelf(child, &node) ||
        preparation.cycles.leadsBack(&node, child)) {
      continue;
    }
    node.prepared.push_back({child, layer->params.getFloat(kLayerOpacity, 1.0)});
  }
}

// The first preparation of a render picks the layers and prepares their
// shaders; later ones (the same shader reached again, in the same render or
// from another channel) only count, so every shader is prepared once per
// layer that links it however many paths lead there, and the last release
// undoes it. An outermost preparation also plans the sampling when the
// layers share shaders.
void PrepareLayers(LayerShaderNode& node, const VhInitRenderStruct* irs) {
  Preparation own;
  const bool outermost = t_preparation == nullptr;
  if (outermost) {
    t_preparation = &own;
  }
  struct Restore {
    bool outermost;
    ~Restore() {
      if (outermost) {
        t_preparation = nullptr;
      }
    }
  } restore{outermost};
  Preparation& preparation = *t_preparation;
  if (node.preparations++ == 0) {
    PickLayers(node, preparation);
    ++preparation.nesting;
    for (const auto& layer : node.prepared) {
      InitRender(layer.shader, irs);
    }
    --preparation.nesting;
  }
  if (outermost && !node.plan) {
    node.plan = PlanSampling(node, irs->threadCount, kMaxLayerNesting);
  }
}

// Counts one release; true when a layer shader's last preparation is undone,
// so that its layers' shaders are to be released too.
bool ReleaseOne(VhNode* shader) {
  if (shader == nullptr || !IsShaderKind(shader->kind)) {
    return false;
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
    return node->preparations > 0 && --node->preparations == 0;
  }
  return false;
}

// Kept out of Sample, and written through the pointer, so that Sample itself
// needs no stack frame.
[[gnu::noinline]] void SampleLayers(const LayerShaderNode& node, const VhChannelData& cd,
                                    VhVector* colour) {
  if (node.plan) {
    *colour = SampleByPlan(*node.plan, cd);
    return;
  }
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
  *colour = result;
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
      shader->world.counters.noisePreparations.fetch_add(1, std::memory_order_relaxed);
      return PrepareNoise(*static_cast<NoiseShaderNode*>(shader));
    case NodeKind::LayerShader:
      PrepareLayers(*static_cast<LayerShaderNode*>(shader), irs);
      return VH_OK;
    default:
      return VH_ERROR_ARGUMENT;
  }
}

void FreeRender(VhNode* shader) {
  if (!ReleaseOne(shader)) {
    return;
  }
  // Depth first, as the preparations went, without recursion: a release can
  // undo a chain of shaders as long as the scene.
  std::vector<std::pair<LayerShaderNode*, std::size_t>> frames{
      {static_cast<LayerShaderNode*>(shader), 0}};
  while (!frames.empty()) {
    auto& [node, next] = frames.back();
    if (next < node->prepared.size()) {
      VhNode* child = node->prepared[next++].shader;
      if (ReleaseOne(child)) {
        frames.emplace_back(static_cast<LayerShaderNode*>(child), 0);
      }
      continue;
    }
    node->prepared.clear();
    node->plan.reset();
    frames.pop_back();
  }
}

void Sample(const VhNode* shader, VhChannelData* cd, VhVector* colour) {
  if (colour == nullptr) {
    return;
  }
  // Each case writes the colour once: a store the caller's load waits on.
  const VhVector black{0.0, 0.0, 0.0};
  if (shader == nullptr || cd == nullptr) {
    *colour = black;
    return;
  }
  switch (shader->kind) {
    case NodeKind::NoiseShader: {
      const auto* node = static_cast<const NoiseShaderNode*>(shader);
      noise::SampleGrey(*node->lattice, *node->octaves, cd->p, *colour);
      return;
    }
    case NodeKind::PluginShader: {
      const auto* node = static_cast<const PluginShaderNode*>(shader);
      // Black unless the plug-in writes its colour.
      *colour = black;
      if (node->callbacks.output != nullptr) {
        node->callbacks.output(node->instance, shader, cd, colour);
      }
      return;
    }
    case NodeKind::LayerShader:
      SampleLayers(*static_cast<const LayerShaderNode*>(shader), *cd, colour);
      return;
    default:
      *colour = black;
      return;
  }
}

}  // namespace vh
