// A loaded resource folder as the plug-in holds it: the parsed folder of
// vh::res::LoadResourceFolder.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/world.h"
#include "host_abi.h"
#include "resources/resource_folder.h"

struct VhResource {
  vh::res::ResourceFolder folder;
  // The global strings as host text, made with the folder and released with
  // it: a plug-in that keeps a loaded string holds the resource's own.
  std::map<std::int32_t, VhString*> texts;
};

namespace vh {

// Loads folder in the world's language. On failure: NULL, nothing logged,
// the parser's error line kept in world.resourceErrors.
VhResource* LoadResource(World& world, const char* folderUtf8);
void FreeResource(VhResource* resource);

// The string's text; empty for a NULL resource or a missing id.
std::string ResourceString(const VhResource* resource, std::int32_t id);

// One more reference to the resource's own text of the string, or NULL when
// it has none (a missing id, or a resource not made by LoadResource).
VhString* ResourceText(const VhResource* resource, std::int32_t id);

}  // namespace vh
