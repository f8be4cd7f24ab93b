/*
 * Parses one --vary argument into a parameter and the list of values it steps through, and later
 * hands out value i for the node, for exact text or for a label. ParseSweepAxis settles the name
 * first, since how it was given decides how the values are read, then picks one of three forms:
 * the name alone, a range or a list. Values are held as doubles whatever the parameter's kind, and
 * the functions at the end turn them back into that kind through NumberOf.
 */
#include "command/sweep_axis.h"

#include <cmath>
#include <limits>
#include <set>

#include "command/command_error.h"
#include "command/overrides.h"
#include "command/parameter_names.h"
#include "command/shown_value.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

using values::Naming;

// Spreads count values evenly with both ends included: 0 to 1 in 5 steps gives 0, 0.25, 0.5, 0.75,
// 1. The count must be at least 1.
std::vector<double> Steps(double from, double to, std::int32_t count) {
  std::vector<double> steps;
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < n; ++i) {
    // A single step is the start alone; the division by n - 1 below would otherwise divide by
    // zero.
    if (n == 1) {
      steps.push_back(from);
    } else if (i + 1 == n) {
      steps.push_back(to);  // exactly the end the user typed
    } else {
      const double t = static_cast<double>(i) / static_cast<double>(n - 1);
      const double span = to - from;
      // Ends too far apart for their difference to be a number are weighed
      // instead, which cannot overflow.
      steps.push_back(std::isfinite(span) ? from + span * t : from * (1.0 - t) + to * t);
    }
  }
  return steps;
}

double AsDouble(const values::Number& number) {
  if (const auto* real = std::get_if<double>(&number)) {
    return *real;
  }
  if (const auto* integer = std::get_if<std::int32_t>(&number)) {
    // A double holds every 32-bit integer exactly, so nothing is lost before NumberOf turns it
    // back.
    return static_cast<double>(*integer);
  }
  return std::get<bool>(number) ? 1.0 : 0.0;
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part.
    // The reader of each part therefore gets to judge it, and the count of parts stays true to the
    // text.
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + 1;
  }
}

// Every value of a Bool or a drop-down.
std::vector<double> EachValue(const res::DescParam& param, const std::string& text) {
  if (param.kind == res::ParamKind::Bool) {
    return {0.0, 1.0};
  }
  // Takes the items' stored values in the description's order, not their positions, so gaps in the
  // numbering do no harm. A plain Int32 has no items and is refused below.
  if (param.kind == res::ParamKind::Int32 && !param.cycle.empty()) {
    std::vector<double> items;
    for (const res::CycleItem& item : param.cycle) {
      items.push_back(static_cast<double>(item.value));
    }
    return items;
  }
  throw CommandError("--vary " + text + ": give the values: " + text + "=FROM:TO:COUNT or " + text +
                     "=V1,V2,... (only a Bool or a drop-down steps through its own values)");
}

// FROM:TO:COUNT, the ends read as values of the parameter. Whole-numbered
// steps (Int32, Bool) must each be another value.
std::vector<double> RangeValues(const res::DescParam& param, Naming naming,
                                const std::string& range, const std::string& context) {
  const std::vector<std::string> parts = SplitAt(range, ':');
  if (parts.size() != 3) {
    throw CommandError(context + "expected FROM:TO:COUNT or V1,V2,..., got '" + range + "'");
  }
  std::string error;
  const std::optional<std::int32_t> count = vh::cli::ParseInt32(parts[2], error);
  // Checked before any step is made, so the count also bounds how much memory the range can take.
  if (!count || *count < 1 || *count > vh::cli::kMaxRangeCount) {
    throw CommandError(context + "the count must be 1 to " +
                       std::to_string(vh::cli::kMaxRangeCount));
  }
  double ends[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    ends[i] =
        AsDouble(ReadSettingValue(param, parts[static_cast<std::size_t>(i)], naming, context));
    // Infinity or NaN as an end would spread into the steps between, so both ends are checked
    // before Steps runs.
    if (!std::isfinite(ends[i])) {
      throw CommandError(context + "the ends of the range must be finite");
    }
  }
  std::vector<double> steps = Steps(ends[0], ends[1], *count);
  for (const double v : steps) {
    if (!std::isfinite(v)) {
      throw CommandError(context + "a step is not a finite number");
    }
  }
  // Float steps are used as they are and may repeat, for instance when both ends are equal; the
  // rounding and the distinctness check below are for whole-numbered kinds.
  if (param.kind == res::ParamKind::Float) {
    return steps;
  }
  std::set<double> distinct;
  for (double& v : steps) {
    // Halves round away from zero, so 0:3:3 steps through 0, 1.5, 3 and becomes 0, 2, 3.
    v = std::round(v);
    distinct.insert(v);
    // Between valid ends a drop-down may still meet a number that is no item.
    const values::Reading step =
        values::ReadValue(param, std::to_string(static_cast<std::int32_t>(v)), naming);
    if (!step.value) {
      throw CommandError(context + step.error);
    }
  }
  // 0:2:5 on an Int32 gives 0, 0.5, 1, 1.5, 2, which rounds to 0, 1, 1, 2, 2. That is three
  // different values for five steps, so it is refused with the advice to use a count of at most 3.
  if (distinct.size() < steps.size()) {
    throw CommandError(context + "the " + std::to_string(steps.size()) + " steps fall on " +
                       std::to_string(distinct.size()) + " different values" +
                       (param.kind == res::ParamKind::Bool || !param.cycle.empty()
                            ? "; name the parameter alone for each of its values, or list them"
                            : "; use a count of at most " + std::to_string(distinct.size())));
  }
  return steps;
}

}  // namespace

SweepAxis ParseSweepAxis(Session& session, const std::string& text,
                         const std::vector<std::string>& settings) {
  // The first equals sign ends the name and later ones stay in the values. Without one, substr
  // takes the whole text as the name.
  const std::size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  if (name.empty()) {
    throw CommandError("--vary " + text + ": expected NAME=FROM:TO:COUNT, NAME=V1,V2,... or NAME");
  }
  SweepAxis axis;
  axis.name = name;
  // The same text can mean different values by label and by id, so named.naming goes along to each
  // value read below.
  const NamedParameter named = NameParameter(session, name, ParameterUse::Value, "--vary: ");
  axis.id = named.id;
  const res::DescParam* param = session.describedParameter(axis.id);
  if (param == nullptr) {
    throw CommandError("--vary: the Vapora node has no parameter " + std::to_string(axis.id));
  }
  if (param->kind != res::ParamKind::Float && param->kind != res::ParamKind::Int32 &&
      param->kind != res::ParamKind::Bool) {
    throw CommandError("--vary: '" + name + "' holds no number to step");
  }
  for (const std::string& setting : settings) {
    const std::string setName = setting.substr(0, setting.find('='));
    // Compares resolved ids, not spellings, so a parameter named by label in one option and by id
    // in the other is still caught.
    if (ResolveParameter(session, setName, ParameterUse::Value) == axis.id) {
      throw CommandError("--vary " + text + ": the parameter is also set by --set " + setting +
                         "; give it once");
    }
  }
  // A copy, so that the axis can convert and label its values later without the session at hand.
  axis.param = *param;
  const std::string context = "--vary " + text + ": ";
  if (equals == std::string::npos) {
    axis.values = EachValue(*param, text);
    return axis;
  }
  const std::string given = text.substr(equals + 1);
  // A colon anywhere selects the range form before commas are looked at: "1:2,3" is taken as a
  // range of two parts and refused.
  if (given.find(':') != std::string::npos) {
    axis.values = RangeValues(*param, named.naming, given, context);
    return axis;
  }
  const std::vector<std::string> list = SplitAt(given, ',');
  if (list.size() > static_cast<std::size_t>(vh::cli::kMaxRangeCount)) {
    throw CommandError(context + "at most " + std::to_string(vh::cli::kMaxRangeCount) + " values");
  }
  // Listed values keep their order, and repeats are allowed here, unlike in a whole-numbered
  // range.
  for (const std::string& item : list) {
    axis.values.push_back(AsDouble(ReadSettingValue(*param, item, named.naming, context)));
  }
  return axis;
}

void ApplyAxisValue(VhNode* node, const SweepAxis& axis, std::size_t i) {
  // NumberOf restores the parameter's kind, so an Int32 is not stored as a Float. An index past
  // the end throws std::out_of_range.
  StoreNumber(node, axis.id, values::NumberOf(axis.param, axis.values.at(i)));
}

std::string AxisValueText(const SweepAxis& axis, std::size_t i) {
  return values::StoredText(values::NumberOf(axis.param, axis.values.at(i)));
}

std::string AxisValueLabel(const SweepAxis& axis, std::size_t i) {
  // Rounded for reading, so two close values can share a label; AxisValueText tells them apart.
  return ShownNumber(axis.param, axis.values.at(i));
}

}  // namespace vh::command
