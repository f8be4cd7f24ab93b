// Parameter overrides from the command line: --set NAME=VALUE (a name from
// the plug-in's resources or a numeric id, and a value of the parameter's
// type) and --gradient KNOTS. Also how values are printed.
#pragma once

#include <string>
#include <vector>

#include "command/session.h"

namespace vh::command {

// Each a CommandError on an unknown name or id or a value of the wrong type.
void ApplySettings(Session& session, VhNode* node, const std::vector<std::string>& settings);
void ApplyGradient(VhNode* node, const std::string& knots);
// The parameter a --set NAME=VALUE names; a CommandError as ApplySettings.
std::int32_t SettingParameter(Session& session, const std::string& setting);

// The parameter's type as the editor knows it: "float", "int32", "bool",
// "gradient", "button", "string", "link" or "group".
std::string DescriptionTypeName(std::int32_t dtype);

// A container value as text: numbers in the shortest form that reads back
// exactly, Bools as true/false, gradients as their knots.
std::string FormatValue(const VhValue* value);
std::string FormatDouble(double value);

}  // namespace vh::command
