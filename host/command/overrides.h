// Parameter overrides from the command line: --set NAME=VALUE (a name from
// the plug-in's resources or a numeric id, and a value of the parameter's
// type) and --gradient KNOTS. Also how values are printed.
#pragma once

#include <string>
#include <vector>

#include "command/session.h"
#include "values/parameter_values.h"

namespace vh::command {

// Each a CommandError on an unknown name or id, a value that does not read
// (values/parameter_values.h) or a parameter set twice. A stored value
// outside the items or limits prints one warning line.
void ApplySettings(Session& session, VhNode* node, const std::vector<std::string>& settings);

// The description of a parameter the node holds: the description's own, or
// for an id it does not know one of the kind the node stores there. A
// CommandError, led by context, for an id with no number stored.
res::DescParam DescribedOrStored(Session& session, VhNode* node, std::int32_t id,
                                 const std::string& context);

// Reads text as param's value; a CommandError led by context when it does
// not read, and one warning line on stderr when it reads with one.
values::Number ReadSettingValue(const res::DescParam& param, const std::string& text,
                                values::Naming naming, const std::string& context);

// Stores a number of the parameter's kind in the node's container.
void StoreNumber(VhNode* node, std::int32_t id, const values::Number& value);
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
