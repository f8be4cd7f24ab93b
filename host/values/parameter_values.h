// A parameter's value between text, storage and the attribute editor, known
// from the parameter's description: how a text reads (as stored, as the
// editor shows it, with a unit, by a drop-down item's label), how the editor
// shows a value, and what is valid. The command line, the scene reader and
// the editor ask here, so the rules for values live in this one place.
//
// The rule: a parameter named by its editor label takes the value as the
// editor shows it (degrees for an angle, percent for a share, an item's
// label) and only a valid one; named by id or symbol it takes the value as
// stored, as the host's scripts may set it, with a warning when it lies
// outside the items or limits. A unit written with the number (90°, 90deg,
// 1.5708rad, 50%) is read as written whatever the naming.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "resources/resource_folder.h"
#include "scene/scene.h"

namespace vh::values {

// A stored number: Float, Int32 or Bool, as the parameter's kind says.
using Number = std::variant<double, std::int32_t, bool>;

enum class Naming {
  Label,   // the editor's label: the shown value, refused when invalid
  Stored,  // id or symbol: the stored value, a warning when outside
};

struct Reading {
  std::optional<Number> value;
  std::string error;    // one line, when there is no value
  std::string warning;  // one line, for a stored value outside the items or limits
};

// Reads text as a value of param. A gradient, a button, a group, a string or
// a link reads as an error.
Reading ReadValue(const res::DescParam& param, std::string_view text, Naming naming);

// The value as the editor shows it: an item's label, on or off, degrees,
// percent, numbers to four significant digits. param may be NULL.
std::string ShownText(const res::DescParam* param, const Number& value);

// The stored value as exact text that reads back to the same bits by id or
// symbol: shortest round-trip decimals, inf, -inf, nan, true or false.
std::string StoredText(const Number& value);
std::string ShortestDecimal(double value);

// The value of param as a number of its own kind (Int32 and Bool whole).
Number NumberOf(const res::DescParam& param, double value);

// What the description gives, in the units the editor shows. MIN and MAX are
// the limits a value must keep; the slider's are only where it is dragged.
std::optional<double> NumericAttribute(const res::DescParam& param, std::string_view name);
// "DEGREE", "PERCENT", "METER" or "".
std::string Unit(const res::DescParam& param);
// The editor's suffix for the unit: "°", "%" or "".
std::string UnitSuffix(const res::DescParam& param);
// The value the editor shows for a stored one: degrees for radians, percent
// for a share; the number itself otherwise.
double ShownNumber(const res::DescParam& param, double stored);

// "None (0), Custom (1), Render Settings (2)"; "" without items.
std::string ItemList(const res::DescParam& param);

// The kind's name in scene files and listings: "float", "int32", "bool",
// "gradient", "button", "string", "link" or "group".
std::string_view KindName(res::ParamKind kind);
// The type a scene file stores the parameter as; nothing for a button or a
// group, which hold no value.
std::optional<scene::ValueType> StoredType(res::ParamKind kind);

}  // namespace vh::values
