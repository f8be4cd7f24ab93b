// Render preparation and sampling of any shader node, host-made or plug-in.
// The host runs InitRender and FreeRender while no sample of that node runs;
// Sample is then safe from any number of threads and neither allocates nor
// reads a parameter container.
#pragma once

#include <cstdint>

#include "core/node.h"

namespace vh {

// The default render-preparation record: every field zero but size and
// version.
VhInitRenderStruct DefaultInitRenderStruct(VhNode* document = nullptr);

// Counted per node. Noise: reads its parameters and builds its lattice from
// the seed. Layer shader: finds its shader layers and prepares their
// shaders. Plug-in: the initRender callback (NULL: OK). NULL irs passes the
// default record. VH_ERROR_ARGUMENT for a node that is no shader.
std::int32_t InitRender(VhNode* shader, const VhInitRenderStruct* irs);

// Counted per node; undoes one preparation (layer shaders forward it to the
// shaders they prepared).
void FreeRender(VhNode* shader);

// Black for NULL and for nodes that are no shader. Layer shaders composite
// their shader layers in order over black, each with normal blend and its
// opacity: result = result * (1 - o) + sample * o; each layer gets its own
// copy of the per-sample record.
void Sample(const VhNode* shader, VhChannelData* cd, VhVector* colour);

}  // namespace vh
