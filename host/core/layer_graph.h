// The links from layer shaders to the shaders of their layers. A scene file
// can make them form circles and let many layers lead to one shader, so
// every walk over them remembers where it has been.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/node.h"

namespace vh {

// What the layer's link (2002) resolves to in the layer shader's document,
// whatever the layer's kind and the node's; NULL if nothing.
VhNode* LayerTarget(const VhNode* layerShader, const VhLayer& layer);

// The shader a shader layer links, or NULL for other layers and targets.
VhNode* LinkedShader(const VhNode* layerShader, const VhLayer& layer);

// The first node that the layers below layerShader link and wanted
// accepts, depth first in layer order through the layers of every kind;
// each layer shader is entered once, so a circle ends the walk and a shared
// one is not searched again. path, if given, receives the layer indices
// down to the node. NULL when none is wanted.
VhNode* FindInLayers(const VhNode* layerShader, const std::function<bool(const VhNode*)>& wanted,
                     std::vector<std::size_t>* path = nullptr);

// Which shader-layer links lead back to the layer shader they start from:
// the strongly connected components of the links (Tarjan), found as far as
// the questions reach and then kept, so that a whole preparation costs time
// linear in the links it meets. Exact while the links do not change; a
// link that leads somewhere new is explored when asked about.
class LayerCycles {
 public:
  // Whether linked, the shader of one of layerShader's shader layers,
  // leads back to layerShader through shader-layer links (itself included).
  bool leadsBack(const VhNode* layerShader, const VhNode* linked);

 private:
  struct Visit {
    std::uint32_t index;
    std::uint32_t low;
    bool onStack;
  };
  void explore(const VhNode* root);

  std::unordered_map<const VhNode*, Visit> visits_;
  std::uint32_t next_ = 0;
};

}  // namespace vh
