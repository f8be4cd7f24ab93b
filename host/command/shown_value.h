// A host value as the attribute editor shows it (values/parameter_values.h
// holds the rules): a drop-down's item name, on or off, degrees for an
// angle, percent for a share, numbers to four significant digits.
#pragma once

#include <optional>
#include <string>

#include "core/value.h"
#include "resources/resource_folder.h"
#include "values/parameter_values.h"

namespace vh::command {

// A number of the parameter's kind (Int32 and Bool values whole).
std::string ShownNumber(const res::DescParam& param, double value);

// A stored value; param may be NULL for a parameter the description does
// not know. "" for no value.
std::string ShownValue(const res::DescParam* param, const VhValue* value);

// A container value as a number, if it is a Float, Int32 or Bool.
std::optional<values::Number> NumberOfValue(const VhValue* value);

}  // namespace vh::command
