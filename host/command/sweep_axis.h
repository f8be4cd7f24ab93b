// One parameter of a contact sheet, stepped over a range: --vary
// NAME=FROM:TO:COUNT. Knows how each value is written to the node and how the
// editor would show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command/session.h"
#include "resources/resource_folder.h"

namespace vh::command {

struct SweepAxis {
  std::string name;  // the name or id as given
  std::int32_t id = 0;
  res::DescParam param;        // as the description has it
  std::vector<double> values;  // as stored: Int32 and Bool values are whole
};

// A CommandError for a malformed range, an unknown parameter, or one that
// holds no number (a gradient, a button, a group).
SweepAxis ParseSweepAxis(Session& session, const std::string& text);

// The NAME=VALUE override that gives the node value i, exact for floats.
std::string AxisSetting(const SweepAxis& axis, std::size_t i);

// Value i as the editor shows it: a drop-down's item, on/off, degrees for
// an angle, floats to four significant digits.
std::string AxisValueLabel(const SweepAxis& axis, std::size_t i);

}  // namespace vh::command
