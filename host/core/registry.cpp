/*
 * Checks what a plug-in registers and stores it in the world under the plug-in whose call is
 * running. A shader type is accepted only after its description has been registered for the same
 * id, so RegisterDescription has to run first. Both functions answer false on refusal and on lack
 * of memory.
 */
#include "core/registry.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/host_string.h"
#include "core/node.h"
#include "core/resource.h"

namespace vh {

bool RegisterDescription(World& world, std::int32_t id, const char* name,
                         const VhResource* resource) {
  if (resource == nullptr || name == nullptr) {
    return false;
  }
  const res::Description* description = resource->folder.findDescription(name);
  if (description == nullptr) {
    return false;
  }
  try {
    // Registering an id again also makes the current plug-in its owner.
    world.descriptions.insert_or_assign(
        id, DescriptionRegistration{id, name, *description, world.currentPlugin});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool RegisterShader(World& world, const VhShaderRegistration* registration) {
  if (registration == nullptr) {
    return false;
  }
  VhShaderRegistration reg{};
  // Fields beyond the caller's size stay zero, so a record too short to reach callbacks or
  // description is refused below.
  std::memcpy(&reg, registration, std::min<std::size_t>(registration->size, sizeof(reg)));
  if (reg.pluginType != 1 || reg.callbacks == nullptr || reg.description == nullptr ||
      reg.id == kTypeNoiseShader || reg.id == kTypeLayerShader ||
      world.shaderTypes.count(reg.id) != 0) {
    return false;
  }
  const auto described = world.descriptions.find(reg.id);
  if (described == world.descriptions.end() || described->second.name != reg.description) {
    return false;
  }
  try {
    ShaderType type;
    type.id = reg.id;
    type.name = StringText(reg.name);
    type.info = reg.info;
    std::memcpy(&type.callbacks, reg.callbacks,
                std::min<std::size_t>(reg.callbacks->size, sizeof(VhNodeCallbacks)));
    type.description = reg.description;
    type.diskLevel = reg.diskLevel;
    type.apiVersion = reg.apiVersion;
    type.plugin = world.currentPlugin;
    world.shaderTypes.emplace(type.id, std::move(type));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace vh
