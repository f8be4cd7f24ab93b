/*
 * Turns stored values into the editor's text by first making each a number of the right kind,
 * which is what the display rules in values work on.
 */
#include "command/shown_value.h"

#include "command/overrides.h"

namespace vh::command {

std::string ShownNumber(const res::DescParam& param, double value) {
  return values::ShownText(&param, values::NumberOf(param, value));
}

std::optional<values::Number> NumberOfValue(const VhValue* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  switch (value->kind) {
    case VH_DTYPE_FLOAT:
      return values::Number(value->real);
    case VH_DTYPE_INT32:
      return values::Number(value->integer);
    case VH_DTYPE_BOOL:
      // Any non-zero integer counts as true.
      return values::Number(value->integer != 0);
    default:
      return std::nullopt;
  }
}

std::string ShownValue(const res::DescParam* param, const VhValue* value) {
  // Values that are no number, and a null value, fall through to FormatValue.
  if (const std::optional<values::Number> number = NumberOfValue(value)) {
    return values::ShownText(param, *number);
  }
  return FormatValue(value);
}

}  // namespace vh::command
