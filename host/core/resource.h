// A loaded resource folder as the plug-in holds it: the parsed folder of
// vh::res::LoadResourceFolder.
#pragma once

#include <cstdint>
#include <string>

#include "core/world.h"
#include "host_abi.h"
#include "resources/resource_folder.h"

struct VhResource {
  vh::res::ResourceFolder folder;
};

namespace vh {

// Loads folder in the world's language. On failure: NULL, nothing logged,
// the parser's error line kept in world.resourceErrors.
VhResource* LoadResource(World& world, const char* folderUtf8);
void FreeResource(VhResource* resource);

// The string's text; empty for a NULL resource or a missing id.
std::string ResourceString(const VhResource* resource, std::int32_t id);

}  // namespace vh
