/*
 * Turns a folder on disk into a VhResource: the parsed folder plus one host string per global
 * string, kept in a map by id. Loading failures end as a line in world.resourceErrors and a NULL
 * result, with exceptions caught here too. ResourceString copies from the parsed folder, while
 * ResourceText hands out the host strings made at load time.
 */
#include "core/resource.h"

#include <new>

#include "core/host_string.h"
#include "core/live_counts.h"

namespace vh {

VhResource* LoadResource(World& world, const char* folderUtf8) {
  try {
    if (folderUtf8 == nullptr) {
      world.resourceErrors.push_back("resource folder: no folder given");
      return nullptr;
    }
    std::string error;
    auto folder = res::LoadResourceFolder(folderUtf8, world.language, error);
    if (!folder) {
      world.resourceErrors.push_back(error.empty() ? std::string("resource folder ") + folderUtf8 +
                                                         ": could not be loaded"
                                                   : error);
      return nullptr;
    }
    auto* resource = new VhResource{std::move(*folder), {}};
    // Counted before the texts are made: when one fails, FreeResource releases those already in
    // the map and takes this one off the count again.
    Live().resources.fetch_add(1, std::memory_order_relaxed);
    for (const auto& [id, text] : resource->folder.strings) {
      VhString* made = NewString(text);
      if (made == nullptr) {
        FreeResource(resource);
        world.resourceErrors.push_back("resource folder: out of memory");
        return nullptr;
      }
      resource->texts.emplace(id, made);
    }
    return resource;
  } catch (const std::exception& e) {
    world.resourceErrors.push_back(std::string("resource folder: ") + e.what());
    return nullptr;
  }
}

void FreeResource(VhResource* resource) {
  if (resource != nullptr) {
    for (const auto& [id, text] : resource->texts) {
      ReleaseString(text);
    }
    Live().resources.fetch_sub(1, std::memory_order_relaxed);
    delete resource;
  }
}

std::string ResourceString(const VhResource* resource, std::int32_t id) {
  if (resource == nullptr) {
    return std::string();
  }
  return resource->folder.string(id).value_or(std::string());
}

VhString* ResourceText(const VhResource* resource, std::int32_t id) {
  if (resource == nullptr) {
    return nullptr;
  }
  const auto it = resource->texts.find(id);
  if (it == resource->texts.end()) {
    return nullptr;
  }
  // The caller gets a reference of its own beside the map's, so FreeResource does not end the
  // caller's text; the caller releases it.
  RetainString(it->second);
  return it->second;
}

}  // namespace vh
