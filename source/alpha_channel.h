// The link between a Vapora node and its standard material's alpha channel.
#pragma once

#include "c4d.h"

namespace vapora {

// The first Vapora node reachable through the layers of a layer shader,
// depth first in layer order, or nullptr.
cinema::BaseShader* FindVaporaInLayers(cinema::BaseShader* layerShader);

// Whether node is the alpha-channel shader of its own standard material,
// directly or as the first Vapora node of the layer shader there.
cinema::Bool IsInAlphaChannel(const cinema::BaseShader* node);

// Replaces the alpha-channel shader of node's material with a copy of node
// and switches the channel on.
void CopyToAlphaChannel(cinema::BaseShader* node);

// Tells the host that a material has changed.
void RefreshMaterial(cinema::BaseMaterial* material);

}  // namespace vapora
