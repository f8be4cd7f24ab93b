#include "command/overrides.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "command/command_error.h"
#include "command/parameter_names.h"
#include "core/gradient.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

constexpr std::int32_t kGradientParam = 6504;
constexpr std::int32_t kGradientSettingMode = 1002;

template <typename T>
T Parsed(std::optional<T> value, const std::string& setting, const std::string& error) {
  if (!value) {
    throw CommandError("--set " + setting + ": " + error);
  }
  return *value;
}

}  // namespace

std::int32_t SettingParameter(Session& session, const std::string& text) {
  std::string error;
  auto setting = vh::cli::ParseSetting(text, error);
  if (!setting) {
    throw CommandError("--set " + text + ": " + error);
  }
  return ResolveParameter(session, setting->name, ParameterUse::Value);
}

void ApplySettings(Session& session, VhNode* node, const std::vector<std::string>& settings) {
  for (const std::string& text : settings) {
    std::string error;
    auto setting = vh::cli::ParseSetting(text, error);
    if (!setting) {
      throw CommandError("--set " + text + ": " + error);
    }
    const std::int32_t id = ResolveParameter(session, setting->name, ParameterUse::Value);
    const res::DescParam* param = session.describedParameter(id);
    // A parameter the description does not know keeps the type it has.
    res::ParamKind kind = res::ParamKind::Float;
    if (param != nullptr) {
      kind = param->kind;
    } else if (const VhValue* stored = node->data.find(id)) {
      if (stored->kind == VH_DTYPE_INT32) {
        kind = res::ParamKind::Int32;
      } else if (stored->kind == VH_DTYPE_BOOL) {
        kind = res::ParamKind::Bool;
      } else if (stored->kind != VH_DTYPE_FLOAT) {
        throw CommandError("--set " + text + ": parameter " + std::to_string(id) +
                           " holds no number");
      }
    } else {
      throw CommandError("unknown parameter id " + std::to_string(id));
    }
    switch (kind) {
      case res::ParamKind::Float:
        node->data.setFloat(id, Parsed(vh::cli::ParseFloat(setting->value, error), text, error));
        break;
      case res::ParamKind::Int32:
        node->data.setInt32(id, Parsed(vh::cli::ParseInt32(setting->value, error), text, error));
        break;
      case res::ParamKind::Bool:
        node->data.setBool(id, Parsed(vh::cli::ParseBool(setting->value, error), text, error));
        break;
      case res::ParamKind::Gradient:
        throw CommandError("--set " + text + ": a gradient is set with --gradient");
      default:
        throw CommandError("--set " + text + ": '" + setting->name + "' holds no value");
    }
  }
}

void ApplyGradient(VhNode* node, const std::string& text) {
  std::string error;
  auto knots = vh::cli::ParseKnotList(text, error);
  if (!knots) {
    throw CommandError("--gradient: " + error);
  }
  VhGradient gradient;
  if (const VhGradient* current = node->data.getGradient(kGradientParam)) {
    gradient.settings = current->settings;
  } else {
    gradient.settings.setInt32(kGradientSettingMode, 0);
  }
  for (const vh::cli::KnotArgument& k : *knots) {
    VhGradientKnot knot{};
    knot.col = VhVector{k.r, k.g, k.b};
    knot.brightness = 1.0;
    knot.pos = k.position;
    knot.bias = 0.5;
    knot.index = static_cast<std::int32_t>(gradient.knots.size());
    knot.interpolation = k.interpolation;
    if (InsertKnot(gradient, knot) < 0) {
      throw CommandError("--gradient: a knot's position must be a finite number");
    }
  }
  node->data.set(kGradientParam, VhValue::Gradient(gradient));
}

std::string DescriptionTypeName(std::int32_t dtype) {
  switch (dtype) {
    case VH_DTYPE_FLOAT:
      return "float";
    case VH_DTYPE_INT32:
      return "int32";
    case VH_DTYPE_BOOL:
      return "bool";
    case VH_DTYPE_STRING:
      return "string";
    case VH_DTYPE_LINK:
      return "link";
    case VH_DTYPE_BUTTON:
      return "button";
    case VH_DTYPE_GROUP:
      return "group";
    case VH_CUSTOMDATA_GRADIENT:
      return "gradient";
    default:
      return "none";
  }
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string FormatValue(const VhValue* value) {
  if (value == nullptr) {
    return "";
  }
  switch (value->kind) {
    case VH_DTYPE_FLOAT:
      return FormatDouble(value->real);
    case VH_DTYPE_INT32:
      return std::to_string(value->integer);
    case VH_DTYPE_BOOL:
      return value->integer != 0 ? "true" : "false";
    case VH_DTYPE_STRING:
      return value->text;
    case VH_DTYPE_LINK:
      return "link " + std::to_string(value->link.serial);
    case VH_CUSTOMDATA_GRADIENT: {
      if (!value->gradient) {
        return "";
      }
      std::string text;
      for (const VhGradientKnot& k : value->gradient->knots) {
        if (!text.empty()) {
          text += " ";
        }
        text += FormatDouble(k.pos) + ":" + FormatDouble(k.col.x) + "," + FormatDouble(k.col.y) +
                "," + FormatDouble(k.col.z) + ":" + std::to_string(k.interpolation);
      }
      return text;
    }
    default:
      return "";
  }
}

}  // namespace vh::command
