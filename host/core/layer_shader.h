// The layer shader's layers: an ordered list per layer shader, each layer a
// kind (2 shader layer, 1 image; other kinds are kept and skipped) and a
// layer container (2002 link to the child shader, 2003 opacity).
#pragma once

#include <cstdint>
#include <vector>

#include "core/node.h"

namespace vh {

// Appends a layer; NULL when node is no layer shader.
VhLayer* AddLayer(VhNode* layerShader, std::int32_t kind);

// Makes child one of the layer shader's own shaders (appended to its list)
// and appends a shader layer that links it with the opacity.
VhLayer* AddShaderLayer(VhNode* layerShader, VhNode* child, double opacity = 1.0);

std::vector<VhLayer*> Layers(VhNode* layerShader);
VhLayer* FirstLayer(VhNode* layerShader);
VhLayer* NextLayer(const VhLayer* layer);

}  // namespace vh
