#include "command/sweep_axis.h"

#include <cmath>
#include <limits>

#include "command/command_error.h"
#include "command/overrides.h"
#include "command/parameter_names.h"
#include "command/shown_value.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

std::vector<double> Steps(const vh::cli::Range& range) {
  std::vector<double> values;
  const auto count = static_cast<std::size_t>(range.count);
  for (std::size_t i = 0; i < count; ++i) {
    if (count == 1) {
      values.push_back(range.from);
    } else if (i + 1 == count) {
      values.push_back(range.to);  // exactly the end the user typed
    } else {
      const double t = static_cast<double>(i) / static_cast<double>(count - 1);
      const double span = range.to - range.from;
      // Ends too far apart for their difference to be a number are weighed
      // instead, which cannot overflow.
      values.push_back(std::isfinite(span) ? range.from + span * t
                                           : range.from * (1.0 - t) + range.to * t);
    }
  }
  return values;
}

}  // namespace

SweepAxis ParseSweepAxis(Session& session, const std::string& text) {
  std::string error;
  auto setting = vh::cli::ParseSetting(text, error);
  if (!setting) {
    throw CommandError("--vary " + text + ": " + error);
  }
  auto range = vh::cli::ParseRange(setting->value, error);
  if (!range) {
    throw CommandError("--vary " + text + ": " + error);
  }
  SweepAxis axis;
  axis.name = setting->name;
  axis.id = ResolveParameter(session, setting->name, ParameterUse::Value, "--vary: ");
  const res::DescParam* param = session.describedParameter(axis.id);
  if (param == nullptr) {
    throw CommandError("--vary: the Vapora node has no parameter " + std::to_string(axis.id));
  }
  if (param->kind != res::ParamKind::Float && param->kind != res::ParamKind::Int32 &&
      param->kind != res::ParamKind::Bool) {
    throw CommandError("--vary: '" + setting->name + "' holds no number to step");
  }
  axis.param = *param;
  axis.values = Steps(*range);
  for (const double v : axis.values) {
    if (!std::isfinite(v)) {
      throw CommandError("--vary " + text + ": a step is not a finite number");
    }
  }
  if (param->kind != res::ParamKind::Float) {
    for (double& v : axis.values) {
      v = std::round(v);
      if (v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max()) {
        throw CommandError("--vary " + text + ": the values leave the 32-bit integer range");
      }
      if (param->kind == res::ParamKind::Bool) {
        v = v != 0.0 ? 1.0 : 0.0;
      }
    }
  }
  return axis;
}

std::string AxisSetting(const SweepAxis& axis, std::size_t i) {
  const double v = axis.values.at(i);
  switch (axis.param.kind) {
    case res::ParamKind::Bool:
      return axis.name + "=" + (v != 0.0 ? "true" : "false");
    case res::ParamKind::Int32:
      return axis.name + "=" + std::to_string(static_cast<std::int32_t>(v));
    default:
      return axis.name + "=" + FormatDouble(v);
  }
}

std::string AxisValueLabel(const SweepAxis& axis, std::size_t i) {
  return ShownNumber(axis.param, axis.values.at(i));
}

}  // namespace vh::command
