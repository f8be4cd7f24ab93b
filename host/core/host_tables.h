// The operation tables the host hands a plug-in at start-up. Every entry is
// plain C, never lets an exception out, and works on World::current(). The
// fault switch acts here, on the operations it names.
#pragma once

#include <cstdint>

#include "host_abi.h"

namespace vh {

// A complete table set (every table's size and version filled in).
VhHostTables MakeHostTables(std::int32_t hostVersion);

// The layer-shader library that library->lookup(VH_LIBRARY_LAYERSHADER, ...)
// answers with while the world has it switched on.
const VhLayerShaderLibrary& LayerShaderLibrary();

}  // namespace vh
