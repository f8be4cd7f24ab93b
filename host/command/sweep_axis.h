// One parameter of a contact sheet, stepped over its values: --vary
// NAME=FROM:TO:COUNT, NAME=V1,V2,... or, for a Bool or a drop-down, NAME
// alone for each of its values. Values read as --set reads them (by label as
// the editor shows them, by id or name as stored; units as written). Knows
// how each value goes to the node and how the editor shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command/session.h"
#include "resources/resource_folder.h"
#include "values/parameter_values.h"

namespace vh::command {

struct SweepAxis {
  std::string name;  // the name or id as given
  std::int32_t id = 0;
  res::DescParam param;        // as the description has it
  std::vector<double> values;  // as stored: Int32 and Bool values are whole
};

// A CommandError for malformed values, an unknown parameter, one that holds
// no number (a gradient, a button, a group), a value the parameter refuses,
// steps of an Int32 or Bool that fall on the same value, or a parameter
// that settings (the --set overrides) also set.
SweepAxis ParseSweepAxis(Session& session, const std::string& text,
                         const std::vector<std::string>& settings = {});

// Gives the node value i of the axis.
void ApplyAxisValue(VhNode* node, const SweepAxis& axis, std::size_t i);

// Value i as stored, exactly: text that reads back to the same bits.
std::string AxisValueText(const SweepAxis& axis, std::size_t i);

// Value i as the editor shows it: a drop-down's item, on/off, degrees for
// an angle, floats to four significant digits.
std::string AxisValueLabel(const SweepAxis& axis, std::size_t i);

}  // namespace vh::command
