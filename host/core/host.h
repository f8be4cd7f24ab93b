// The stand-in host: one object that owns the world (scene nodes, registered
// types, settings, counters, records) and the loaded plug-ins, and gives C++
// callers what the real host's application does with them: build scenes,
// read and write parameters, render shaders, run the editor callbacks.
//
// Only one Host exists at a time in a process (the C tables reach it without
// a context argument); a second one throws std::logic_error. Building and
// changing the scene is single-threaded; sample() may run on any number of
// threads between initRender() and freeRender() of the node.
//
// Node handles are the boundary's VhNode*. The host owns every node that is
// in a list (documents hold materials and render settings, materials hold
// shaders, layer shaders hold their child shaders); a node in no list is the
// caller's until freeNode(). On destruction the host frees every node left
// and unloads every plug-in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/description.h"
#include "core/fault_switch.h"
#include "core/node.h"
#include "core/plugin_loader.h"
#include "core/records.h"
#include "core/world.h"
#include "host_abi.h"

namespace vh {

struct HostCounters {
  std::int64_t liveNodes = 0;
  std::int64_t liveMemoryBlocks = 0;  // process-wide
  std::int64_t liveStrings = 0;       // process-wide
  std::int64_t liveValues = 0;        // made through the value table
  std::int64_t liveGradients = 0;     // made through the gradient table
  std::int64_t liveRenderData = 0;
  std::int64_t liveResources = 0;
  std::int64_t noiseAllocated = 0;  // noise shaders made, any way
  std::int64_t noiseFreed = 0;
  std::int64_t noisePreparations = 0;  // initRender calls of noise shaders
  std::int64_t noiseReleases = 0;      // freeRender calls of noise shaders
  std::int64_t events = 0;             // global change events
  std::int32_t lastEventFlags = 0;
  std::int64_t message5 = 0;  // message 5 to any node
  std::int64_t materialUpdates = 0;
  std::int64_t baseMessageCalls = 0;
  std::int64_t baseDescriptionCalls = 0;
  std::int64_t layerReads = 0;  // a layer shader's first layer asked for through the library
};

class Host;

// What the host has handed out and not had back. The same before and after a
// piece of work means the work gave everything back.
struct HostBalance {
  std::int64_t nodes = 0;
  std::int64_t memoryBlocks = 0;
  std::int64_t strings = 0;
  std::int64_t values = 0;
  std::int64_t gradients = 0;
  std::int64_t renderData = 0;
  std::int64_t resources = 0;
  std::int64_t noiseUnfreed = 0;     // noise shaders made but not freed
  std::int64_t noiseUnreleased = 0;  // noise preparations not undone

  static HostBalance Of(const Host& host);
  bool operator==(const HostBalance&) const = default;
};

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // What the destructor does as far as a plug-in can tell (every node freed,
  // documents first; every plug-in shut down and unloaded), for a process
  // about to end: the host's own nodes are left to the end of the process,
  // which takes their memory back at once instead of node by node. The host
  // is still destroyed normally where the process goes on.
  void endForProcessExit();

  World& world() { return world_; }
  const VhHostTables& tables() const { return world_.tables(); }

  // ---- settings
  void setHostVersion(std::int32_t version) { world_.setHostVersion(version); }
  void setLanguage(std::string language) { world_.language = std::move(language); }
  void setLayerLibraryAvailable(bool available) { world_.layerLibraryAvailable = available; }
  FaultSwitch& faults() { return world_.faults; }

  // ---- plug-ins (the host keeps them; NULL and one error line on failure)
  Plugin* loadPlugin(const std::filesystem::path& path, std::string& error);
  Plugin* openPlugin(const std::filesystem::path& path, std::string& error);  // no action run
  void unloadPlugin(Plugin* plugin);
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  const ShaderType* shaderType(std::int32_t id) const;  // NULL if not registered

  // ---- scene
  VhNode* createDocument();
  VhNode* createRenderSettings(VhNode* document, bool makeActive = true);
  void setActiveRenderSettings(VhNode* document, VhNode* settings);
  VhNode* activeRenderSettings(VhNode* document) const;
  VhNode* createMaterial(VhNode* document, std::int32_t type = kTypeStandardMaterial);
  // A registered plug-in type, or kTypeNoiseShader / kTypeLayerShader; NULL
  // when the type is unknown or its allocation fails.
  VhNode* createShader(std::int32_t type);
  // Moves shader into the material's shader list after pred (NULL: first).
  void insertShader(VhNode* material, VhNode* shader, VhNode* pred = nullptr);
  // Puts shader into channel n: into the material's list (if not there yet),
  // linked under 8000 + n, the channel switched on or off under 1020 + n.
  void setChannelShader(VhNode* material, int channel, VhNode* shader, bool enabled = true);
  VhNode* channelShader(VhNode* material, int channel) const;
  bool channelEnabled(VhNode* material, int channel) const;
  // Layers of a layer shader; addShaderLayer makes child the layer shader's own.
  VhLayer* addLayer(VhNode* layerShader, std::int32_t kind);
  VhLayer* addShaderLayer(VhNode* layerShader, VhNode* child, double opacity = 1.0);
  std::vector<VhLayer*> layers(VhNode* layerShader) const;

  void freeNode(VhNode* node);
  void removeNode(VhNode* node);  // unlink: the caller owns it afterwards
  VhNode* clone(const VhNode* node);
  VhNode* resolveLink(const VhLink& link, VhNode* document, std::int32_t typeFilter = 0) const;
  bool isAlive(const VhNode* node) const;  // by identity; for handles kept by tests

  VhContainer& container(VhNode* node) { return node->data; }
  VhNode* owner(const VhNode* node) const;
  VhNode* document(const VhNode* node) const;
  bool message(VhNode* node, std::int32_t type, void* data = nullptr);
  // Message VH_MSG_DESCRIPTION_COMMAND for the button with that id.
  bool pressButton(VhNode* node, std::int32_t buttonId);

  // ---- rendering
  // NULL irs: the default record with the node's document.
  std::int32_t initRender(VhNode* shader, const VhInitRenderStruct* irs = nullptr);
  void freeRender(VhNode* shader);
  // Thread-safe between initRender and freeRender.
  VhVector sample(const VhNode* shader, VhChannelData& cd) const;
  VhVector sampleUv(const VhNode* shader, double u, double v, std::int32_t channel = 0) const;
  // The per-sample record the preview renderer gives a shader at (u, v, w).
  static VhChannelData channelData(double u, double v, double w = 0.0, std::int32_t channel = 0);

  // ---- editor
  EditorView describe(VhNode* node, const VhDescId* single = nullptr);
  EditorView describeParameter(VhNode* node, std::int32_t id);
  bool parameterEnabled(VhNode* node, std::int32_t id);

  // ---- counters and records
  HostCounters counters() const;
  std::vector<LogLine> logLines() const { return world_.records.logLines(); }
  std::vector<MessageBoxRecord> messageBoxes() const { return world_.records.messageBoxes(); }
  std::vector<std::string> openedFiles() const { return world_.records.openedFiles(); }
  const std::vector<std::string>& resourceErrors() const { return world_.resourceErrors; }

 private:
  void freeEverything();
  void unloadEveryPlugin();

  World world_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace vh
