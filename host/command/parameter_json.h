// Everything the editor knows of one parameter, as JSON for editor --json
// and info --json: id, name, label, group, type, unit, limits, slider, step,
// drop-down items, and the default, stored and shown values.
#pragma once

#include <nlohmann/json.hpp>

#include "core/description.h"
#include "core/value.h"
#include "resources/resource_folder.h"

namespace vh::command {

// A stored value as JSON: numbers, Bools, texts; inf, -inf and nan as text.
nlohmann::ordered_json JsonValue(const VhValue* value);

// param may be NULL (a parameter the description does not know); group is
// the label of the enclosing group ("" at the top); defaultValue (a new
// node's) and value may be NULL.
nlohmann::ordered_json ParameterJson(const ParameterView& view, const res::DescParam* param,
                                     const std::string& group, const VhValue* defaultValue,
                                     const VhValue* value);

}  // namespace vh::command
