#include "command/sweep_axis.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "command/command_error.h"
#include "command/overrides.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

const res::DescParam* DescribedParam(Session& session, std::int32_t id) {
  const auto& descriptions = session.host().world().descriptions;
  auto it = descriptions.find(kVaporaType);
  return it == descriptions.end() ? nullptr : it->second.description.find(id);
}

std::int32_t ResolveId(Session& session, const std::string& name) {
  std::string error;
  if (auto id = vh::cli::ParseInt32(name, error)) {
    return *id;
  }
  if (auto id = session.parameterId(name)) {
    return *id;
  }
  throw CommandError("--vary: unknown parameter '" + name + "'");
}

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
      values.push_back(range.from + (range.to - range.from) * t);
    }
  }
  return values;
}

std::string Trimmed(double value, const char* suffix) {
  if (value == 0.0) {
    value = 0.0;  // no "-0"
  }
  char text[64];
  if (std::fabs(value) >= 1e4 && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof(text), "%.0f%s", value, suffix);
  } else {
    std::snprintf(text, sizeof(text), "%.4g%s", value, suffix);
  }
  return text;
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
  axis.id = ResolveId(session, setting->name);
  const res::DescParam* param = DescribedParam(session, axis.id);
  if (param == nullptr) {
    throw CommandError("--vary: the Vapora node has no parameter " + std::to_string(axis.id));
  }
  if (param->kind != res::ParamKind::Float && param->kind != res::ParamKind::Int32 &&
      param->kind != res::ParamKind::Bool) {
    throw CommandError("--vary: '" + setting->name + "' holds no number to step");
  }
  axis.kind = param->kind;
  axis.cycle = param->cycle;
  if (auto unit = param->attributes.find("UNIT"); unit != param->attributes.end()) {
    axis.unit = unit->second;
  }
  axis.values = Steps(*range);
  if (axis.kind != res::ParamKind::Float) {
    for (double& v : axis.values) {
      v = std::round(v);
      if (v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max()) {
        throw CommandError("--vary " + text + ": the values leave the 32-bit integer range");
      }
      if (axis.kind == res::ParamKind::Bool) {
        v = v != 0.0 ? 1.0 : 0.0;
      }
    }
  }
  return axis;
}

std::string AxisSetting(const SweepAxis& axis, std::size_t i) {
  const double v = axis.values.at(i);
  switch (axis.kind) {
    case res::ParamKind::Bool:
      return axis.name + "=" + (v != 0.0 ? "true" : "false");
    case res::ParamKind::Int32:
      return axis.name + "=" + std::to_string(static_cast<std::int32_t>(v));
    default:
      return axis.name + "=" + FormatDouble(v);
  }
}

std::string AxisValueLabel(const SweepAxis& axis, std::size_t i) {
  const double v = axis.values.at(i);
  switch (axis.kind) {
    case res::ParamKind::Bool:
      return v != 0.0 ? "on" : "off";
    case res::ParamKind::Int32:
      for (const res::CycleItem& item : axis.cycle) {
        if (item.value == static_cast<std::int32_t>(v)) {
          return item.label;
        }
      }
      return std::to_string(static_cast<std::int32_t>(v));
    default:
      if (axis.unit == "DEGREE") {
        return Trimmed(v * 180.0 / std::numbers::pi, "\u00B0");
      }
      if (axis.unit == "PERCENT") {
        return Trimmed(v * 100.0, "%");
      }
      return Trimmed(v, "");
  }
}

}  // namespace vh::command
