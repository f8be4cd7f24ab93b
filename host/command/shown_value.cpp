/*
 * Turns numbers and stored values into short display text. ShownNumber chooses the form by the
 * parameter's kind and ShownValue by the stored value's; both then use the same float and integer
 * helpers, so equal values read alike from either.
 */
#include "command/shown_value.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "command/overrides.h"

namespace vh::command {

namespace {

std::string Trimmed(double value, const char* suffix) {
  if (value == 0.0) {
    // Negative zero compares equal to 0.0, so this assignment drops its sign.
    value = 0.0;  // no "-0"
  }
  char text[64];
  // In this range %.4g would switch to an exponent: 12345.6 is shown as "12346", not "1.235e+04".
  // Smaller values keep four digits, 0.123456 becoming "0.1235".
  if (std::fabs(value) >= 1e4 && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof(text), "%.0f%s", value, suffix);
  } else {
    std::snprintf(text, sizeof(text), "%.4g%s", value, suffix);
  }
  return text;
}

std::string UnitOf(const res::DescParam* param) {
  if (param == nullptr) {
    return {};
  }
  const auto unit = param->attributes.find("UNIT");
  return unit == param->attributes.end() ? std::string() : unit->second;
}

std::string ShownFloat(const res::DescParam* param, double value) {
  const std::string unit = UnitOf(param);
  // Angles are stored in radians: pi / 2 is shown as 90 degrees. Shares are stored as fractions,
  // so 0.25 becomes "25%".
  if (unit == "DEGREE") {
    return Trimmed(value * 180.0 / std::numbers::pi, "\u00B0");
  }
  if (unit == "PERCENT") {
    return Trimmed(value * 100.0, "%");
  }
  return Trimmed(value, "");
}

std::string ShownInt32(const res::DescParam* param, std::int32_t value) {
  if (param != nullptr) {
    for (const res::CycleItem& item : param->cycle) {
      if (item.value == value) {
        return item.label;
      }
    }
  }
  // Reached without a description, without a drop-down, or with a value no item has.
  return std::to_string(value);
}

}  // namespace

std::string ShownNumber(const res::DescParam& param, double value) {
  switch (param.kind) {
    case res::ParamKind::Bool:
      return value != 0.0 ? "on" : "off";
    case res::ParamKind::Int32:
      return ShownInt32(&param, static_cast<std::int32_t>(value));
    default:
      return ShownFloat(&param, value);
  }
}

std::string ShownValue(const res::DescParam* param, const VhValue* value) {
  if (value == nullptr) {
    return "";
  }
  switch (value->kind) {
    case VH_DTYPE_FLOAT:
      return ShownFloat(param, value->real);
    case VH_DTYPE_INT32:
      return ShownInt32(param, value->integer);
    case VH_DTYPE_BOOL:
      return value->integer != 0 ? "on" : "off";
    default:
      return FormatValue(value);
  }
}

}  // namespace vh::command
