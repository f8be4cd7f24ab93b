// The stand-in host's world: live nodes, registered node types and
// descriptions, settings, counters and records. The C tables have no context
// argument, so exactly one World is current at a time; its operations reach
// it through World::current(). World mutation is single-threaded; only the
// atomic counters, the records and the fault switch are touched from render
// threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fault_switch.h"
#include "core/records.h"
#include "host_abi.h"
#include "resources/resource_folder.h"

namespace vh {

inline constexpr std::int32_t kDefaultHostVersion = 2025100;

// A shader node type a plug-in registered.
struct ShaderType {
  std::int32_t id = 0;
  std::string name;
  std::int32_t info = 0;
  VhNodeCallbacks callbacks{};  // full-size copy, entries beyond the plug-in's size NULL
  std::string description;
  std::int32_t diskLevel = 0;
  std::int32_t apiVersion = 0;
  int plugin = 0;
  // The most entries an Init of the type wrote, so that the next node's
  // container takes them in one block.
  std::size_t initEntries = 0;
};

// The description a node type shows in the editor, copied out of the
// resource folder it came from.
struct DescriptionRegistration {
  std::int32_t id = 0;
  std::string name;
  res::Description description;
  int plugin = 0;
};

struct WorldCounters {
  std::atomic<std::int64_t> noiseAllocated{0};
  std::atomic<std::int64_t> noiseFreed{0};
  std::atomic<std::int64_t> noisePreparations{0};  // initRender of a noise shader
  std::atomic<std::int64_t> noiseReleases{0};      // freeRender of a noise shader
  std::atomic<std::int64_t> events{0};
  std::atomic<std::int32_t> lastEventFlags{0};
  std::atomic<std::int64_t> message5{0};  // message 5 sent to any node
  std::atomic<std::int64_t> materialUpdates{0};
  std::atomic<std::int64_t> baseMessageCalls{0};
  std::atomic<std::int64_t> baseDescriptionCalls{0};
  std::atomic<std::int64_t> layerReads{0};  // getFirstLayer of the layer-shader library
};

class World {
 public:
  World();   // becomes current; throws std::logic_error if another World is
  ~World();  // releases the current slot (nodes must be freed by the owner)
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* current() noexcept;

  // Live nodes by serial id.
  std::uint64_t nextSerial() { return serial_++; }
  std::uint64_t upcomingSerial() const { return serial_; }
  VhNode* findNode(std::uint64_t serial) const;
  void addNode(VhNode* node);
  void removeNode(const VhNode* node);
  // Room for that many more nodes, so that building a large scene does not
  // rehash the index again and again.
  void reserveNodes(std::size_t more) { nodes_.reserve(nodes_.size() + more); }
  const std::unordered_map<std::uint64_t, VhNode*>& nodes() const { return nodes_; }
  // What taking the scene apart starts from, known without a walk over every
  // node: the live documents, and how many plug-in nodes are not yet being
  // freed.
  const std::set<std::uint64_t>& documents() const { return documents_; }
  std::size_t pluginNodesAlive() const { return pluginNodesAlive_; }
  // The node's free has begun: no second free, no link to it.
  void markDying(VhNode* node);

  // The tables handed to plug-ins at start-up.
  const VhHostTables& tables() const { return tables_; }
  void setHostVersion(std::int32_t version) { tables_.hostVersion = version; }

  // Drops every type and description a plug-in registered.
  void dropRegistrations(int plugin);

  FaultSwitch faults;
  SystemRecords records;
  WorldCounters counters;
  std::map<std::int32_t, ShaderType> shaderTypes;
  std::map<std::int32_t, DescriptionRegistration> descriptions;
  std::string language = "en-US";           // for resource->load
  bool layerLibraryAvailable = true;        // what library->lookup answers
  std::vector<std::string> resourceErrors;  // one line per failed resource->load
  int currentPlugin = 0;                    // the plug-in whose c4d_main is running, 0: none
  int nextPluginIndex = 1;

 private:
  std::unordered_map<std::uint64_t, VhNode*> nodes_;
  std::set<std::uint64_t> documents_;
  std::size_t pluginNodesAlive_ = 0;
  std::uint64_t serial_ = 1;
  VhHostTables tables_{};
};

}  // namespace vh
