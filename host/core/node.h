// Scene nodes. Every node has a stable serial id (what links hold), a type
// id, a parameter container and a place in at most one list: its parent's
// `children`, which the parent owns. Documents hold materials and render
// settings, materials hold their shader list, layer shaders hold their child
// shaders. A node in no list belongs to whoever made it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/container.h"
#include "core/noise.h"
#include "core/sample_plan.h"
#include "host_abi.h"

namespace vh {

class World;

enum class NodeKind { Document, RenderSettings, Material, PluginShader, NoiseShader, LayerShader };

bool IsShaderKind(NodeKind kind);

// Type ids. Document and render settings ids are this host's own.
inline constexpr std::int32_t kTypeDocument = 110059;
inline constexpr std::int32_t kTypeRenderSettings = 110304;
inline constexpr std::int32_t kTypeStandardMaterial = 5703;
inline constexpr std::int32_t kTypeNoiseShader = 1011116;
inline constexpr std::int32_t kTypeLayerShader = 1011123;

// Standard material: channel n (0 .. 15) is switched on by Bool 1020 + n and
// its shader is the node linked under 8000 + n. Channel 7 is alpha.
inline constexpr int kChannelCount = 16;
inline constexpr int kAlphaChannel = 7;
inline constexpr std::int32_t kChannelEnableBase = 1020;
inline constexpr std::int32_t kChannelLinkBase = 8000;

// Render settings entries.
inline constexpr std::int32_t kRenderEngine = 5300;  // Int32
inline constexpr std::int32_t kRenderAspect = 6006;  // Float

// Layer shader: layer kinds and layer parameters.
inline constexpr std::int32_t kLayerImage = 1;
inline constexpr std::int32_t kLayerShader = 2;
inline constexpr std::int32_t kLayerLink = 2002;     // link to the child shader
inline constexpr std::int32_t kLayerOpacity = 2003;  // Float, default 1

}  // namespace vh

struct VhChannel {
  VhNode* material = nullptr;
  std::int32_t number = 0;
};

struct VhNode {
  VhNode(vh::World& world, vh::NodeKind kind, std::int32_t type, std::uint64_t serial);
  virtual ~VhNode();
  VhNode(const VhNode&) = delete;
  VhNode& operator=(const VhNode&) = delete;

  vh::World& world;
  const vh::NodeKind kind;
  const std::int32_t type;
  const std::uint64_t serial;
  VhContainer data;
  VhNode* parent = nullptr;       // the node whose list holds this one
  bool dying = false;             // being freed: no second free, no link to it
  std::vector<VhNode*> children;  // this node's list, owned

  // Seen by tests; changed only by world mutation on one thread.
  std::int64_t initRenderCalls = 0;
  std::int64_t freeRenderCalls = 0;
  std::int64_t updateCalls = 0;
  std::map<std::int32_t, std::int64_t> messageCalls;  // by message id
};

struct VhLayer {
  VhNode* layerShader = nullptr;
  std::size_t index = 0;  // in its layer shader's list, so the next one is found at once
  std::int32_t kind = 0;
  VhContainer params;
};

namespace vh {

struct DocumentNode final : VhNode {
  using VhNode::VhNode;
  std::uint64_t activeRenderSettings = 0;  // serial, 0: none
};

struct MaterialNode final : VhNode {
  MaterialNode(World& world, std::int32_t type, std::uint64_t serial);
  std::array<VhChannel, kChannelCount> channels;
};

struct PluginShaderNode final : VhNode {
  PluginShaderNode(World& world, std::int32_t type, std::uint64_t serial,
                   const VhNodeCallbacks& callbacks, int plugin);
  VhNodeCallbacks callbacks;  // a full-size copy; entries the plug-in did not give are NULL
  int plugin;                 // the loaded plug-in that registered the type
  VhInstance* instance = nullptr;
};

struct NoiseShaderNode final : VhNode {
  using VhNode::VhNode;
  noise::Settings settings;  // snapshot of the last render preparation
  // What the settings give, planned at the first preparation: the plan is
  // most of a node's size, and an idle one needs none.
  const noise::Octaves* octaves = &noise::NoOctaves();
  std::unique_ptr<noise::Octaves> plannedOctaves;
  // Built when the node is first prepared with a seed other than 0, so that
  // a scene's idle noise shaders cost neither the time nor the memory.
  const noise::GradientNoise* lattice = &noise::SeedZeroLattice();
  std::unique_ptr<noise::GradientNoise> seededLattice;
};

struct LayerShaderNode final : VhNode {
  using VhNode::VhNode;
  struct PreparedLayer {
    VhNode* shader;
    double opacity;
  };
  std::vector<std::unique_ptr<VhLayer>> layers;
  std::vector<PreparedLayer> prepared;  // shader layers as initRender found them
  std::int32_t preparations = 0;        // initRender calls not yet undone
  std::unique_ptr<SamplePlan> plan;     // when the layers share shaders, from initRender
};

}  // namespace vh
