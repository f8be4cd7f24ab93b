/*
 * Creates, links and destroys the nodes of a scene. A new node is registered in the World under a
 * fresh serial, and a parent's children list owns what is inserted into it. Moving and freeing
 * both go through UnlinkNode, so a node sits in one list at most. Links between nodes are kept as
 * serials and resolved at each use through ResolveSerial, which turns away dying nodes and nodes
 * of another document.
 */
#include "core/scene_ops.h"

#include <algorithm>
#include <new>

#include "core/noise.h"

namespace vh {
namespace {

// Passes the serial as the constructor's last argument, after args. PluginShaderNode takes its
// serial earlier, so CreatePluginShader builds and adds its node itself.
template <typename Node, typename... Args>
Node* Register(World& world, Args&&... args) {
  auto* node = new Node(world, std::forward<Args>(args)..., world.nextSerial());
  world.addNode(node);
  return node;
}

// Climbs the parent links from node; InsertIntoList relies on it to keep the tree free of circles.
bool IsAncestorOrSelf(const VhNode* candidate, const VhNode* node) {
  for (const VhNode* n = node; n != nullptr; n = n->parent) {
    if (n == candidate) {
      return true;
    }
  }
  return false;
}

VhNode* CreatePluginShader(World& world, ShaderType& shaderType, bool forClone) {
  auto* node = new PluginShaderNode(world, shaderType.id, world.nextSerial(), shaderType.callbacks,
                                    shaderType.plugin);
  world.addNode(node);
  // Reserves the most entries that an init of this type has left so far: after inits that left 12
  // and then 5, the next node still reserves 12.
  node->data.reserve(shaderType.initEntries);
  const VhNodeCallbacks& cb = node->callbacks;
  node->instance = cb.alloc != nullptr ? cb.alloc() : nullptr;
  // Without an instance there is nothing for the plug-in to free, so the node is dropped directly.
  // Once alloc has succeeded, a failing init goes through FreeNode, which runs the free and
  // destroy callbacks.
  if (node->instance == nullptr) {
    world.removeNode(node);
    delete node;
    return nullptr;
  }
  if (cb.init != nullptr && cb.init(node->instance, node, forClone ? 1 : 0) == 0) {
    FreeNode(node);
    return nullptr;
  }
  shaderType.initEntries = std::max(shaderType.initEntries, node->data.entries.size());
  return node;
}

VhNode* CreateNoiseShader(World& world) {
  auto* node = Register<NoiseShaderNode>(world, NodeKind::NoiseShader, kTypeNoiseShader);
  node->data.reserve(noise::kParameterCount);
  node->data.setInt32(noise::kParamType, noise::kTypeFbm);
  node->data.setFloat(noise::kParamOctaves, noise::kDefaultOctaves);
  node->data.setFloat(noise::kParamFrequency, noise::kDefaultFrequency);
  node->data.setInt32(noise::kParamSpace, noise::kSpaceUv);
  node->data.setInt32(noise::kParamSeed, 0);
  world.counters.noiseAllocated.fetch_add(1, std::memory_order_relaxed);
  return node;
}

// keepMemory: the end of the process, which takes the memory back at once;
// a plug-in sees the same calls either way.
void Destroy(VhNode* node, bool keepMemory) {
  // Marked dying before any callback runs, so a plug-in that calls FreeNode on this node from its
  // free callback returns at once instead of destroying it twice.
  World& world = node->world;
  world.markDying(node);
  auto* plugin =
      node->kind == NodeKind::PluginShader ? static_cast<PluginShaderNode*>(node) : nullptr;
  if (plugin != nullptr && plugin->callbacks.free != nullptr) {
    plugin->callbacks.free(plugin->instance, node);
  }
  // The free callback above still saw the children in place. They move to a local list now, so
  // that callbacks changing node->children cannot disturb the loop, and they are gone before the
  // destroy callback runs.
  std::vector<VhNode*> children;
  children.swap(node->children);
  for (VhNode* child : children) {
    child->parent = nullptr;
    if (!child->dying) {
      Destroy(child, keepMemory);
    }
  }
  if (plugin != nullptr && plugin->callbacks.destroy != nullptr) {
    plugin->callbacks.destroy(plugin->instance);
  }
  if (node->kind == NodeKind::NoiseShader) {
    world.counters.noiseFreed.fetch_add(1, std::memory_order_relaxed);
  }
  if (!keepMemory) {
    world.removeNode(node);
    delete node;
  }
}

}  // namespace

VhNode* CreateDocument(World& world) {
  return Register<DocumentNode>(world, NodeKind::Document, kTypeDocument);
}

VhNode* CreateRenderSettings(World& world, VhNode* document, bool active) {
  VhNode* node = Register<VhNode>(world, NodeKind::RenderSettings, kTypeRenderSettings);
  // Without a document the node stays in no list and active has no effect. The last child as pred
  // means append; in an empty list NULL puts it first, which is the same place.
  if (document != nullptr && document->kind == NodeKind::Document) {
    InsertIntoList(document, node,
                   document->children.empty() ? nullptr : document->children.back());
    if (active) {
      SetActiveRenderSettings(document, node);
    }
  }
  return node;
}

VhNode* CreateMaterial(World& world, VhNode* document, std::int32_t type) {
  VhNode* node = Register<MaterialNode>(world, type);
  if (document != nullptr && document->kind == NodeKind::Document) {
    InsertIntoList(document, node,
                   document->children.empty() ? nullptr : document->children.back());
  }
  return node;
}

VhNode* CreateShader(World& world, std::int32_t type, bool forClone) {
  try {
    // Host types are matched before the registered ones and take no notice of forClone. Running
    // out of memory gives NULL, just as an unknown type does.
    if (type == kTypeNoiseShader) {
      return CreateNoiseShader(world);
    }
    if (type == kTypeLayerShader) {
      return Register<LayerShaderNode>(world, NodeKind::LayerShader, kTypeLayerShader);
    }
    const auto it = world.shaderTypes.find(type);
    if (it == world.shaderTypes.end()) {
      return nullptr;
    }
    return CreatePluginShader(world, it->second, forClone);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void FreeNode(VhNode* node) {
  if (node == nullptr || node->dying) {
    return;
  }
  // Unlinked first, so that the parent's list never holds a pointer to a deleted node.
  UnlinkNode(node);
  Destroy(node, false);
}

void EndNodeAtExit(VhNode* node) {
  if (node == nullptr || node->dying) {
    return;
  }
  UnlinkNode(node);
  Destroy(node, true);
}

void UnlinkNode(VhNode* node) {
  if (node == nullptr || node->parent == nullptr) {
    return;
  }
  auto& list = node->parent->children;
  list.erase(std::remove(list.begin(), list.end(), node), list.end());
  node->parent = nullptr;
}

// The circle check comes before the unlinking, so a refused child stays where it was.
bool InsertIntoList(VhNode* parent, VhNode* child, VhNode* pred) {
  if (parent == nullptr || child == nullptr || IsAncestorOrSelf(child, parent)) {
    return false;
  }
  // The child may already be in this list, and erasing it invalidates iterators, so the position
  // is looked up afterwards. Moving A after C in A, B, C first leaves B, C and then gives B, C, A.
  // With pred equal to child, pred is no longer found and the child goes last.
  UnlinkNode(child);
  auto& list = parent->children;
  auto at = list.begin();
  if (pred != nullptr) {
    // Appending after the last is how lists are built: no search for it.
    const auto found = !list.empty() && list.back() == pred
                           ? list.end() - 1
                           : std::find(list.begin(), list.end(), pred);
    at = found != list.end() ? found + 1 : list.end();
  }
  list.insert(at, child);
  child->parent = parent;
  return true;
}

// Only layer shaders are passed on the way up; a shader directly in a document's list, or in no
// list, has no material.
VhNode* OwnerMaterial(const VhNode* node) {
  if (node == nullptr || !IsShaderKind(node->kind)) {
    return nullptr;
  }
  VhNode* p = node->parent;
  while (p != nullptr && p->kind == NodeKind::LayerShader) {
    p = p->parent;
  }
  return p != nullptr && p->kind == NodeKind::Material ? p : nullptr;
}

VhNode* DocumentOf(const VhNode* node) {
  for (const VhNode* n = node; n != nullptr; n = n->parent) {
    if (n->kind == NodeKind::Document) {
      return const_cast<VhNode*>(n);
    }
  }
  return nullptr;
}

VhNode* ResolveSerial(const World& world, std::uint64_t serial, const VhNode* document,
                      std::int32_t typeFilter) {
  VhNode* node = world.findNode(serial);
  // Two NULLs match here: a node outside any document resolves only when document is NULL too.
  if (node == nullptr || node->dying || DocumentOf(node) != document) {
    return nullptr;
  }
  if (typeFilter != 0 && node->type != typeFilter) {
    return nullptr;
  }
  return node;
}

VhNode* ActiveRenderSettings(const VhNode* document) {
  if (document == nullptr || document->kind != NodeKind::Document) {
    return nullptr;
  }
  const auto* doc = static_cast<const DocumentNode*>(document);
  VhNode* settings = ResolveSerial(document->world, doc->activeRenderSettings, document, 0);
  // SetActiveRenderSettings stores a serial without checking its kind, so the kind is checked
  // here. Settings since freed or moved to another document give NULL.
  return settings != nullptr && settings->kind == NodeKind::RenderSettings ? settings : nullptr;
}

void SetActiveRenderSettings(VhNode* document, const VhNode* settings) {
  if (document == nullptr || document->kind != NodeKind::Document) {
    return;
  }
  static_cast<DocumentNode*>(document)->activeRenderSettings =
      settings != nullptr ? settings->serial : 0;
}

bool SendMessage(VhNode* node, std::int32_t type, void* data) {
  if (node == nullptr) {
    return false;
  }
  // Counted before the callback runs, whatever it answers.
  ++node->messageCalls[type];
  if (type == VH_MSG_UPDATE) {
    node->world.counters.message5.fetch_add(1, std::memory_order_relaxed);
  }
  if (node->kind == NodeKind::PluginShader) {
    auto* plugin = static_cast<PluginShaderNode*>(node);
    if (plugin->callbacks.message != nullptr) {
      return plugin->callbacks.message(plugin->instance, node, type, data) != 0;
    }
  }
  return true;
}

void UpdateMaterial(VhNode* material) {
  if (material == nullptr || material->kind != NodeKind::Material) {
    return;
  }
  ++material->updateCalls;
  material->world.counters.materialUpdates.fetch_add(1, std::memory_order_relaxed);
}

VhChannel* MaterialChannel(VhNode* material, std::int32_t number) {
  // The range is checked while number is still signed, before the cast to size_t. The pointer
  // leads into the material's own channels and is valid only as long as the material.
  if (material == nullptr || material->kind != NodeKind::Material ||
      material->type != kTypeStandardMaterial || number < 0 || number >= kChannelCount) {
    return nullptr;
  }
  return &static_cast<MaterialNode*>(material)->channels[static_cast<std::size_t>(number)];
}

VhNode* ChannelShader(const VhChannel* channel) {
  if (channel == nullptr || channel->material == nullptr) {
    return nullptr;
  }
  const VhNode* material = channel->material;
  // Channel 3 reads the link under 8003. The filter 0 below lets a node of any type through, so
  // the result need not be a shader; InitRender and Sample check the kind themselves.
  const auto serial = material->data.getLinkSerial(kChannelLinkBase + channel->number);
  if (!serial) {
    return nullptr;
  }
  return ResolveSerial(material->world, *serial, DocumentOf(material), 0);
}

}  // namespace vh
