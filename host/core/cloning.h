// Copies of nodes. A clone is a new node of the same type from the type's
// own allocation and Init, then a copy of the parameter container; private
// fields (a plug-in's instance, render snapshots) are never copied. Nodes
// that own a list (layer shaders, materials) also clone every node of their
// list, and links among them are redirected to the copies. A clone lives in
// no list. Documents are not cloned.
#pragma once

#include "core/node.h"

namespace vh {

// NULL on failure.
VhNode* CloneNode(const VhNode* node);

}  // namespace vh
