// A plug-in node's own Init and Free callbacks, run as the host runs them on
// a node it resets without destroying it. The fuzz targets use them too.
#pragma once

#include "core/node.h"

namespace vapora_test {

inline bool RunInit(VhNode* node) {
  auto* shader = static_cast<vh::PluginShaderNode*>(node);
  return shader->callbacks.init(shader->instance, node, 0) != 0;
}

inline void RunFree(VhNode* node) {
  auto* shader = static_cast<vh::PluginShaderNode*>(node);
  shader->callbacks.free(shader->instance, node);
}

}  // namespace vapora_test
