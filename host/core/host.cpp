/*
 * Holds the world and the loaded plug-ins and gives C++ callers one set of calls for building
 * scenes, rendering shaders and running editor callbacks. Most methods forward to free functions
 * that work on world_ or on the nodes passed in; the logic kept here is mainly teardown, wiring a
 * shader into a material channel, and the counters. Loading appends to plugins_, and teardown ends
 * nodes before it unloads plug-ins. Rendering a shader goes initRender, then any number of
 * samples, then freeRender.
 */
#include "core/host.h"

#include <algorithm>

#include "core/cloning.h"
#include "core/layer_shader.h"
#include "core/live_counts.h"
#include "core/scene_ops.h"
#include "core/shading.h"
#include "render/render_job.h"

namespace vh {

Host::Host() = default;

// Nodes go before plug-ins: freeing a plug-in's node runs that plug-in's own cleanup, so its code
// must still be loaded.
Host::~Host() {
  freeEverything();
  unloadEveryPlugin();
}

// Works from the back, so plug-ins go in the reverse of their loading order, and each Plugin
// object is destroyed only after its unload() has returned.
void Host::unloadEveryPlugin() {
  while (!plugins_.empty()) {
    plugins_.back()->unload();
    plugins_.pop_back();
  }
}

void Host::freeEverything() {
  // Documents first, then plug-in nodes (which free their private nodes),
  // then whatever is left, always from the top of its list chain. Nodes an
  // end for the process's exit left behind are only deleted now.
  const std::vector<std::uint64_t> documents(world_.documents().begin(), world_.documents().end());
  // Walks a copy of the serials, since freeing a document changes the set they came from.
  for (const std::uint64_t serial : documents) {
    FreeNode(world_.findNode(serial));
  }
  for (const auto& plugin : plugins_) {
    FreeNodesOfPlugin(world_, plugin->index());
  }
  // Starts again from begin() each round, because one FreeNode can take a whole chain of nodes out
  // of the table and leave an iterator dangling.
  while (!world_.nodes().empty()) {
    VhNode* node = world_.nodes().begin()->second;
    // A dying node has already been through its end, so it skips FreeNode. It leaves the table
    // before the delete, so that no lookup can find a deleted node.
    if (node->dying) {
      world_.removeNode(node);
      delete node;
      continue;
    }
    while (node->parent != nullptr) {
      node = node->parent;
    }
    FreeNode(node);
  }
}

void Host::endForProcessExit() {
  const std::vector<std::uint64_t> documents(world_.documents().begin(), world_.documents().end());
  for (const std::uint64_t serial : documents) {
    EndNodeAtExit(world_.findNode(serial));
  }
  // Plug-in nodes in no document are few: freed as usual, with the chain
  // that holds them.
  std::vector<std::uint64_t> pluginNodes;
  // The count spares a process without plug-in nodes the walk over a possibly huge node table.
  if (world_.pluginNodesAlive() > 0) {
    for (const auto& [serial, node] : world_.nodes()) {
      // Nodes already ended with their document are still in the table, marked dying, and must not
      // be ended twice.
      if (node->kind == NodeKind::PluginShader && !node->dying) {
        pluginNodes.push_back(serial);
      }
    }
  }
  // Each serial is looked up afresh because an earlier round may have freed it. With two plug-in
  // shaders under one material that is in no document, the first round frees the material and both
  // shaders, and the second finds NULL and moves on.
  for (const std::uint64_t serial : pluginNodes) {
    VhNode* top = world_.findNode(serial);
    if (top == nullptr || top->dying) {
      continue;
    }
    while (top->parent != nullptr) {
      top = top->parent;
    }
    FreeNode(top);
  }
  unloadEveryPlugin();
}

Plugin* Host::loadPlugin(const std::filesystem::path& path, std::string& error) {
  auto plugin = LoadPlugin(world_, path, error);
  if (!plugin) {
    return nullptr;
  }
  // The vector holds unique_ptrs, so the Plugin pointer returned stays valid when later loads make
  // the vector grow.
  plugins_.push_back(std::move(plugin));
  return plugins_.back().get();
}

Plugin* Host::openPlugin(const std::filesystem::path& path, std::string& error) {
  auto plugin = OpenPlugin(world_, path, error);
  if (!plugin) {
    return nullptr;
  }
  plugins_.push_back(std::move(plugin));
  return plugins_.back().get();
}

// A pointer that is not in plugins_, NULL included, is ignored. After a match the caller's pointer
// is dangling.
void Host::unloadPlugin(Plugin* plugin) {
  const auto it = std::find_if(plugins_.begin(), plugins_.end(),
                               [plugin](const auto& p) { return p.get() == plugin; });
  if (it != plugins_.end()) {
    (*it)->unload();
    plugins_.erase(it);
  }
}

const ShaderType* Host::shaderType(std::int32_t id) const {
  const auto it = world_.shaderTypes.find(id);
  return it != world_.shaderTypes.end() ? &it->second : nullptr;
}

VhNode* Host::createDocument() {
  return CreateDocument(world_);
}

VhNode* Host::createRenderSettings(VhNode* document, bool makeActive) {
  return CreateRenderSettings(world_, document, makeActive);
}

void Host::setActiveRenderSettings(VhNode* document, VhNode* settings) {
  SetActiveRenderSettings(document, settings);
}

VhNode* Host::activeRenderSettings(VhNode* document) const {
  return ActiveRenderSettings(document);
}

VhNode* Host::createMaterial(VhNode* document, std::int32_t type) {
  return CreateMaterial(world_, document, type);
}

VhNode* Host::createShader(std::int32_t type) {
  return CreateShader(world_, type);
}

// Goes through the material table, the same entry a plug-in would call.
void Host::insertShader(VhNode* material, VhNode* shader, VhNode* pred) {
  world_.tables().material->insertShader(material, shader, pred);
}

// An invalid channel or a NULL shader leaves the material untouched, so this cannot be used to
// empty a channel.
void Host::setChannelShader(VhNode* material, int channel, VhNode* shader, bool enabled) {
  if (MaterialChannel(material, channel) == nullptr || shader == nullptr) {
    return;
  }
  // A shader already in this material's list keeps its place; any other is put after the last
  // child, or first when there are none.
  if (shader->parent != material) {
    insertShader(material, shader,
                 material->children.empty() ? nullptr : material->children.back());
  }
  // The link stores the serial, not the pointer. Channel 2, for example, writes its link under
  // 8002 and its switch under 1022.
  material->data.setLinkSerial(kChannelLinkBase + channel, shader->serial);
  material->data.setBool(kChannelEnableBase + channel, enabled);
}

VhNode* Host::channelShader(VhNode* material, int channel) const {
  return ChannelShader(MaterialChannel(material, channel));
}

// A missing enable entry reads as off.
bool Host::channelEnabled(VhNode* material, int channel) const {
  return MaterialChannel(material, channel) != nullptr &&
         material->data.getBool(kChannelEnableBase + channel);
}

VhLayer* Host::addLayer(VhNode* layerShader, std::int32_t kind) {
  return AddLayer(layerShader, kind);
}

VhLayer* Host::addShaderLayer(VhNode* layerShader, VhNode* child, double opacity) {
  return AddShaderLayer(layerShader, child, opacity);
}

std::vector<VhLayer*> Host::layers(VhNode* layerShader) const {
  return Layers(layerShader);
}

void Host::freeNode(VhNode* node) {
  FreeNode(node);
}

void Host::removeNode(VhNode* node) {
  UnlinkNode(node);
}

VhNode* Host::clone(const VhNode* node) {
  return CloneNode(node);
}

VhNode* Host::resolveLink(const VhLink& link, VhNode* document, std::int32_t typeFilter) const {
  return ResolveSerial(world_, link.serial, document, typeFilter);
}

// Compares addresses without dereferencing node, so a handle whose node is already freed may be
// passed. The cost grows with the number of nodes.
bool Host::isAlive(const VhNode* node) const {
  return std::any_of(world_.nodes().begin(), world_.nodes().end(),
                     [node](const auto& entry) { return entry.second == node; });
}

VhNode* Host::owner(const VhNode* node) const {
  return OwnerMaterial(node);
}

VhNode* Host::document(const VhNode* node) const {
  return DocumentOf(node);
}

bool Host::message(VhNode* node, std::int32_t type, void* data) {
  return SendMessage(node, type, data);
}

// The command record lives on this stack frame and is valid only while the message is being
// handled.
bool Host::pressButton(VhNode* node, std::int32_t buttonId) {
  VhDescriptionCommand command{};
  command.id = SingleLevelId(buttonId, VH_DTYPE_BUTTON);
  return SendMessage(node, VH_MSG_DESCRIPTION_COMMAND, &command);
}

std::int32_t Host::initRender(VhNode* shader, const VhInitRenderStruct* irs) {
  // Built even when irs is given; as a local it outlives the InitRender call that may point to it.
  const VhInitRenderStruct fallback = DefaultInitRenderStruct(DocumentOf(shader));
  return InitRender(shader, irs != nullptr ? irs : &fallback);
}

void Host::freeRender(VhNode* shader) {
  FreeRender(shader);
}

VhVector Host::sample(const VhNode* shader, VhChannelData& cd) const {
  // Black is the answer if Sample stores nothing.
  VhVector colour{0.0, 0.0, 0.0};
  Sample(shader, &cd, &colour);
  return colour;
}

VhVector Host::sampleUv(const VhNode* shader, double u, double v, std::int32_t channel) const {
  VhChannelData cd = channelData(u, v, 0.0, channel);
  return sample(shader, cd);
}

VhChannelData Host::channelData(double u, double v, double w, std::int32_t channel) {
  return render::MakeChannelData(u, v, w, channel);
}

EditorView Host::describe(VhNode* node, const VhDescId* single) {
  return DescribeNode(world_, node, single);
}

EditorView Host::describeParameter(VhNode* node, std::int32_t id) {
  const VhDescId single = SingleLevelId(id);
  return DescribeNode(world_, node, &single);
}

bool Host::parameterEnabled(VhNode* node, std::int32_t id) {
  return ParameterEnabled(node, SingleLevelId(id), nullptr);
}

HostBalance HostBalance::Of(const Host& host) {
  const HostCounters c = host.counters();
  // The values are matched to HostBalance's fields by position. All are the same integer type, so
  // a changed order would still compile. The noise figures are differences of running totals: 5
  // allocated and 3 freed give 2 unfreed.
  return HostBalance{c.liveNodes,
                     c.liveMemoryBlocks,
                     c.liveStrings,
                     c.liveValues,
                     c.liveGradients,
                     c.liveRenderData,
                     c.liveResources,
                     c.noiseAllocated - c.noiseFreed,
                     c.noisePreparations - c.noiseReleases};
}

// Each counter is loaded on its own, so the figures fit together only while no other thread is
// changing them.
HostCounters Host::counters() const {
  HostCounters c;
  const LiveCounts& live = Live();
  const WorldCounters& w = world_.counters;
  // Counts table entries, so nodes marked dying but not yet deleted are included.
  c.liveNodes = static_cast<std::int64_t>(world_.nodes().size());
  c.liveMemoryBlocks = live.memoryBlocks.load();
  c.liveStrings = live.strings.load();
  c.liveValues = live.values.load();
  c.liveGradients = live.gradients.load();
  c.liveRenderData = live.renderData.load();
  c.liveResources = live.resources.load();
  c.noiseAllocated = w.noiseAllocated.load();
  c.noiseFreed = w.noiseFreed.load();
  c.noisePreparations = w.noisePreparations.load();
  c.noiseReleases = w.noiseReleases.load();
  c.events = w.events.load();
  c.lastEventFlags = w.lastEventFlags.load();
  c.message5 = w.message5.load();
  c.materialUpdates = w.materialUpdates.load();
  c.baseMessageCalls = w.baseMessageCalls.load();
  c.baseDescriptionCalls = w.baseDescriptionCalls.load();
  c.layerReads = w.layerReads.load();
  return c;
}

}  // namespace vh
