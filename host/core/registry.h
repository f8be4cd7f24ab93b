// Registration of plug-in node types and their descriptions. Registrations
// made while a plug-in's c4d_main runs belong to that plug-in and go away
// when it unloads.
#pragma once

#include <cstdint>

#include "core/world.h"
#include "host_abi.h"

namespace vh {

// Keeps description `name` of resource for node type id (replacing an earlier
// one). False when resource or name is missing or the folder has no such
// description.
bool RegisterDescription(World& world, std::int32_t id, const char* name,
                         const VhResource* resource);

// Keeps the registration. False when the record is incomplete (kind must be
// 1, callbacks and description name given), the id is already a registered
// shader type (or a host type), or no description of that name was
// registered for the id. Reads only the fields within the record's size and
// only the callbacks within the callback table's size.
bool RegisterShader(World& world, const VhShaderRegistration* registration);

}  // namespace vh
