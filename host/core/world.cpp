/*
 * Keeps the index of live nodes and the one slot that names the current World. Adding, marking and
 * removing nodes also keep the document set and the count of plug-in nodes in step with the index.
 */
#include "core/world.h"

#include <stdexcept>

#include "core/host_tables.h"
#include "core/node.h"

namespace vh {
namespace {

std::atomic<World*> g_current{nullptr};

}  // namespace

World::World() {
  World* expected = nullptr;
  // The exchange succeeds only on an empty slot. When it throws, this object's destructor does not
  // run, so the slot stays with the World that holds it.
  if (!g_current.compare_exchange_strong(expected, this)) {
    throw std::logic_error("a stand-in host world already exists in this process");
  }
  tables_ = MakeHostTables(kDefaultHostVersion);
}

World::~World() {
  World* expected = this;
  g_current.compare_exchange_strong(expected, nullptr);
}

World* World::current() noexcept {
  return g_current.load(std::memory_order_acquire);
}

VhNode* World::findNode(std::uint64_t serial) const {
  const auto it = nodes_.find(serial);
  return it != nodes_.end() ? it->second : nullptr;
}

void World::addNode(VhNode* node) {
  nodes_.emplace(node->serial, node);
  if (node->kind == NodeKind::Document) {
    documents_.insert(node->serial);
  } else if (node->kind == NodeKind::PluginShader && !node->dying) {
    ++pluginNodesAlive_;
  }
}

void World::removeNode(const VhNode* node) {
  if (nodes_.erase(node->serial) == 0) {
    return;
  }
  if (node->kind == NodeKind::Document) {
    documents_.erase(node->serial);
  } else if (node->kind == NodeKind::PluginShader && !node->dying) {
    // markDying has already taken a dying node off the count, so only a node that skipped that
    // step is subtracted here.
    --pluginNodesAlive_;
  }
}

void World::markDying(VhNode* node) {
  if (!node->dying && node->kind == NodeKind::PluginShader) {
    --pluginNodesAlive_;
  }
  node->dying = true;
}

void World::dropRegistrations(int plugin) {
  std::erase_if(shaderTypes, [plugin](const auto& entry) { return entry.second.plugin == plugin; });
  std::erase_if(descriptions,
                [plugin](const auto& entry) { return entry.second.plugin == plugin; });
}

}  // namespace vh
