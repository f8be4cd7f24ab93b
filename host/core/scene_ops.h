// Building and taking apart the scene: creating nodes of every kind, the
// lists that own them, owner and document, links, messages. Single-threaded.
#pragma once

#include <cstdint>

#include "core/node.h"
#include "core/world.h"

namespace vh {

VhNode* CreateDocument(World& world);
// Appended to the document's list (document may be NULL); active makes it the
// document's active render settings.
VhNode* CreateRenderSettings(World& world, VhNode* document, bool active);
VhNode* CreateMaterial(World& world, VhNode* document, std::int32_t type = kTypeStandardMaterial);

// A shader of a registered plug-in type or a host type (noise, layer), Init
// run, in no list. Plug-in types: the host node is made, then the type's
// alloc (NULL: the node is dropped) and init (false: free and destroy run,
// the node is dropped). NULL for an unknown type. forClone tells the init
// that the node's parameters are copied in next.
VhNode* CreateShader(World& world, std::int32_t type, bool forClone = false);

// Unlinks, then destroys the node and everything in its list. A plug-in
// node's free callback runs before its destroy callback. NULL is ignored.
void FreeNode(VhNode* node);
// FreeNode as a plug-in sees it, for the end of the process: the same
// callbacks in the same order, but the nodes are only marked dying and stay
// in the world, their memory left to the process's end.
void EndNodeAtExit(VhNode* node);

// Takes the node out of its list; the caller owns it then.
void UnlinkNode(VhNode* node);

// Moves child into parent's list after pred (NULL: first; a pred not in the
// list: last). Refuses (false) a child that is parent itself or one of its
// ancestors.
bool InsertIntoList(VhNode* parent, VhNode* child, VhNode* pred);

// A shader's material, walking up through layer shaders; NULL otherwise.
VhNode* OwnerMaterial(const VhNode* node);
// The document a node lives in (a document is its own); NULL if none.
VhNode* DocumentOf(const VhNode* node);

// The live node with that serial if it lives in document (NULL: a node in no
// document) and matches the type filter (0: any); NULL otherwise.
VhNode* ResolveSerial(const World& world, std::uint64_t serial, const VhNode* document,
                      std::int32_t typeFilter);

VhNode* ActiveRenderSettings(const VhNode* document);
void SetActiveRenderSettings(VhNode* document, const VhNode* settings);

// Counted per node and message id. Plug-in nodes answer through their
// message callback (NULL: true); host nodes answer true.
bool SendMessage(VhNode* node, std::int32_t type, void* data);

void UpdateMaterial(VhNode* material);

// Channel n of a standard material, NULL for other nodes or numbers.
VhChannel* MaterialChannel(VhNode* material, std::int32_t number);
// The node linked under 8000 + n, resolved in the material's document.
VhNode* ChannelShader(const VhChannel* channel);

}  // namespace vh
