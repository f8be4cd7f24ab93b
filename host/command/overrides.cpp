/*
 * Writes command-line overrides into a node's container and turns container values back into text.
 * A --set text is split into name and value, the name is resolved to an id, the id to a
 * description, and the description decides how the value is read and as which kind it is stored. A
 * gradient takes its own path and is replaced as a whole. Errors are thrown as CommandError, while
 * a value that reads with a warning is still stored.
 */
#include "command/overrides.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "command/command_error.h"
#include "command/parameter_names.h"
#include "core/gradient.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

constexpr std::int32_t kGradientParam = 6504;
constexpr std::int32_t kGradientSettingMode = 1002;

}  // namespace

// The description wins; the node's stored value is looked at only for an id it lacks. That
// fallback carries just id, symbol, label and kind, and both names are the id's digits so that
// messages have something to show.
res::DescParam DescribedOrStored(Session& session, VhNode* node, std::int32_t id,
                                 const std::string& context) {
  if (const res::DescParam* param = session.describedParameter(id)) {
    return *param;
  }
  // A parameter the description does not know keeps the kind it has.
  res::DescParam stored;
  stored.id = id;
  stored.symbol = std::to_string(id);
  stored.label = stored.symbol;
  const VhValue* value = node->data.find(id);
  if (value == nullptr) {
    throw CommandError(context + "unknown parameter id " + std::to_string(id));
  }
  // Only kinds that StoreNumber can write back are accepted; a stored string, link or gradient
  // ends in the error below.
  switch (value->kind) {
    case VH_DTYPE_FLOAT:
      stored.kind = res::ParamKind::Float;
      break;
    case VH_DTYPE_INT32:
      stored.kind = res::ParamKind::Int32;
      break;
    case VH_DTYPE_BOOL:
      stored.kind = res::ParamKind::Bool;
      break;
    default:
      throw CommandError(context + "parameter " + std::to_string(id) + " holds no number");
  }
  return stored;
}

values::Number ReadSettingValue(const res::DescParam& param, const std::string& text,
                                values::Naming naming, const std::string& context) {
  values::Reading reading = values::ReadValue(param, text, naming);
  if (!reading.value) {
    throw CommandError(context + reading.error);
  }
  if (!reading.warning.empty()) {
    std::fprintf(stderr, "vapora-host: warning: %s%s\n", context.c_str(), reading.warning.c_str());
  }
  return *reading.value;
}

// The setter follows the type held in value, not what the node holds under id, so value should
// come from ReadSettingValue with the description of that same id.
void StoreNumber(VhNode* node, std::int32_t id, const values::Number& value) {
  if (const auto* real = std::get_if<double>(&value)) {
    node->data.setFloat(id, *real);
  } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
    node->data.setInt32(id, *integer);
  } else {
    node->data.setBool(id, std::get<bool>(value));
  }
}

// Gives the id only: the value part must split off properly but is not read against the
// parameter's type here.
std::int32_t SettingParameter(Session& session, const std::string& text) {
  std::string error;
  auto setting = vh::cli::ParseSetting(text, error);
  if (!setting) {
    throw CommandError("--set " + text + ": " + error);
  }
  return ResolveParameter(session, setting->name, ParameterUse::Value);
}

// Settings are stored one by one in the order given, so when the third throws, the first two are
// already in the node.
void ApplySettings(Session& session, VhNode* node, const std::vector<std::string>& settings) {
  std::map<std::int32_t, std::string> given;
  for (const std::string& text : settings) {
    std::string error;
    auto setting = vh::cli::ParseSetting(text, error);
    if (!setting) {
      throw CommandError("--set " + text + ": " + error);
    }
    const std::string context = "--set " + text + ": ";
    const NamedParameter named = NameParameter(session, setting->name, ParameterUse::Value);
    // Keyed by the resolved id, so one parameter given once by name and once by number still
    // counts as set twice. A failed emplace leaves the first text in the map, which the message
    // quotes.
    if (const auto [first, fresh] = given.emplace(named.id, text); !fresh) {
      throw CommandError(context + "the parameter is already set by --set " + first->second +
                         "; set it once");
    }
    const res::DescParam param = DescribedOrStored(session, node, named.id, context);
    // The naming goes along because a value given under a label is read as the editor shows it,
    // one given under a name or id as stored.
    StoreNumber(node, named.id, ReadSettingValue(param, setting->value, named.naming, context));
  }
}

// The knots given replace all the old ones, while the settings of a gradient already on the node
// are carried over. The node is written only at the end, so a bad knot leaves its gradient as it
// was.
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
    // Taken before the insert, so knots are numbered from 0 in the order they were written,
    // whatever their positions.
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
  return values::ShortestDecimal(value);
}

// A null value, an unset text and a kind not listed all give an empty string, so callers that must
// tell them apart have to check for null first.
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
      // A Bool is kept in the integer field; any value but 0 is true.
      return value->integer != 0 ? "true" : "false";
    case VH_DTYPE_STRING:
      return value->text ? *value->text : std::string();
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
        // Position, colour and interpolation joined by colons: a knot at 0.5 with colour (0.25,
        // 0.5, 0.75) and interpolation 2 reads "0.5:0.25,0.5,0.75:2". Brightness and bias are not
        // printed.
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
