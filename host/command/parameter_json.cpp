/*
 * Builds the JSON object for one parameter from its view, its optional description and two
 * container values. JsonValue keeps numbers and Bools as JSON types and hands the rest to
 * FormatValue as text.
 */
#include "command/parameter_json.h"

#include <cmath>

#include "command/overrides.h"
#include "command/shown_value.h"
#include "values/parameter_values.h"

namespace vh::command {

// A missing value becomes JSON null, which keeps it apart from an empty text, written as "".
nlohmann::ordered_json JsonValue(const VhValue* value) {
  if (value == nullptr) {
    return nullptr;
  }
  switch (value->kind) {
    case VH_DTYPE_FLOAT:
      // JSON has no number for inf or nan, and the library would write them as null, so they go
      // out as text.
      if (std::isfinite(value->real)) {
        return value->real;
      }
      return FormatDouble(value->real);
    case VH_DTYPE_INT32:
      return value->integer;
    case VH_DTYPE_BOOL:
      return value->integer != 0;
    default:
      return FormatValue(value);
  }
}

nlohmann::ordered_json ParameterJson(const ParameterView& view, const res::DescParam* param,
                                     const std::string& group, const VhValue* defaultValue,
                                     const VhValue* value) {
  // ordered_json keeps keys in the order they are added, so the order of these statements is the
  // order in the output.
  nlohmann::ordered_json j = {{"id", view.id},
                              {"name", view.symbol},
                              {"label", view.label},
                              {"group", group},
                              {"type", DescriptionTypeName(view.dtype)}};
  // Without a description the keys from unit to items are left out altogether; with one, a missing
  // unit or limit is present as null, which a limit of 0 is not.
  if (param != nullptr) {
    const std::string unit = values::Unit(*param);
    j["unit"] = unit.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(unit);
    // As the description gives them: in the unit the editor shows.
    const auto number = [param](const char* name) -> nlohmann::ordered_json {
      const std::optional<double> v = values::NumericAttribute(*param, name);
      return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    j["min"] = number("MIN");
    j["max"] = number("MAX");
    j["sliderMin"] = number("MINSLIDER");
    j["sliderMax"] = number("MAXSLIDER");
    j["step"] = number("STEP");
    if (!param->cycle.empty()) {
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (const res::CycleItem& item : param->cycle) {
        // Three pairs that each start with a string make the library build an object, not a nested
        // array.
        items.push_back({{"value", item.value}, {"name", item.symbol}, {"label", item.label}});
      }
      j["items"] = std::move(items);
    }
  }
  j["default"] = JsonValue(defaultValue);
  j["value"] = JsonValue(value);
  // Made from the same stored value as "value" above, with the description's help where there is
  // one.
  j["shown"] = ShownValue(param, value);
  j["enabled"] = view.enabled;
  return j;
}

}  // namespace vh::command
