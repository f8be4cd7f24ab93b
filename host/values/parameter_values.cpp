/*
 * Reads text into stored numbers and writes stored numbers back as text, with the parameter's UNIT
 * attribute deciding the conversion. ReadValue picks a reader by the parameter's kind, and the
 * reader returns a Reading with either a value, perhaps with a warning, or an error. Limits are
 * compared in the editor's units, so a stored angle passes through ShownNumber before CheckLimits
 * sees it. The way back is split: ShownText rounds for display, while StoredText keeps full
 * precision. No state is kept between calls.
 */
#include "values/parameter_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/ascii_case.h"
#include "resources/token_cursor.h"
#include "scene/cli_values.h"
#include "scene/json_text.h"

namespace vh::values {

namespace {

// Two bytes in UTF-8, so code that strips it must go by size() and not by one character.
constexpr std::string_view kDegreeSign = "\u00B0";

using platform::EqualIgnoringAsciiCase;

bool EndsWith(std::string_view text, std::string_view end) {
  // The size test comes first because the subtraction would wrap for a shorter text and substr
  // would throw.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A user's text in a message: quoted, control characters escaped, long
// texts cut, as the scene reader quotes.
std::string Quoted(std::string_view text) {
  return scene::QuoteForMessage(std::string(text));
}

// Four significant digits as the editor shows them; whole numbers of five
// digits or more in full.
std::string Trimmed(double value, std::string_view suffix) {
  if (value == 0.0) {
    value = 0.0;  // no "-0"
  }
  char text[64];
  // From 10000 on, %.4g would switch to an exponent: 12346 would read 1.235e+04 instead of 12346.
  // From 1e15 on the exponent is accepted, and NaN and infinity fail this test and print as nan
  // and inf.
  if (std::fabs(value) >= 1e4 && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof(text), "%.0f", value);
  } else {
    std::snprintf(text, sizeof(text), "%.4g", value);
  }
  return std::string(text) + std::string(suffix);
}

std::string ShownFloat(const res::DescParam* param, double value) {
  if (param == nullptr) {
    return Trimmed(value, "");
  }
  return Trimmed(ShownNumber(*param, value), UnitSuffix(*param));
}

// The first item with the value gives the label. A value that is none of the items, which ReadItem
// can let through with a warning, shows as its plain number.
std::string ShownInt32(const res::DescParam* param, std::int32_t value) {
  if (param != nullptr) {
    for (const res::CycleItem& item : param->cycle) {
      if (item.value == value) {
        return item.label;
      }
    }
  }
  return std::to_string(value);
}

// The limits as the editor shows them: "0° to 180°", "0 or more".
std::string LimitText(const res::DescParam& param, std::optional<double> min,
                      std::optional<double> max) {
  const std::string suffix = UnitSuffix(param);
  // At least one limit must be present, since the last line reads max unchecked when min is
  // missing. CheckLimits calls this only once a limit has been broken.
  if (min && max) {
    return Trimmed(*min, suffix) + " to " + Trimmed(*max, suffix);
  }
  return min ? Trimmed(*min, suffix) + " or more" : "at most " + Trimmed(*max, suffix);
}

// A number outside MIN and MAX (compared as the editor shows it): an error
// by label, a warning by id or symbol.
void CheckLimits(const res::DescParam& param, double shown, Naming naming, Reading& reading) {
  const std::optional<double> min = NumericAttribute(param, "MIN");
  const std::optional<double> max = NumericAttribute(param, "MAX");
  // Limits are inclusive and a missing one always passes. With MIN 0 and MAX 180 in degrees, 180
  // passes and 181 gives "takes 0° to 180°, not 181°".
  if ((!min || shown >= *min) && (!max || shown <= *max)) {
    return;
  }
  const std::string line = param.label + " takes " + LimitText(param, min, max) + ", not " +
                           Trimmed(shown, UnitSuffix(param));
  if (naming == Naming::Label) {
    // The caller has already put the number in, so it is cleared here to keep a Reading from
    // holding both a value and an error.
    reading.value.reset();
    reading.error = line;
  } else {
    reading.warning = line + "; stored as given";
  }
}

Reading Refused(std::string error) {
  Reading reading;
  reading.error = std::move(error);
  return reading;
}

Reading ReadBool(std::string_view text) {
  for (const char* word : {"on", "true", "yes", "1"}) {
    if (EqualIgnoringAsciiCase(text, word)) {
      return {Number(true), {}, {}};
    }
  }
  for (const char* word : {"off", "false", "no", "0"}) {
    if (EqualIgnoringAsciiCase(text, word)) {
      return {Number(false), {}, {}};
    }
  }
  return Refused("expected on, off, true, false, yes, no, 1 or 0, got " + Quoted(text));
}

Reading ReadItem(const res::DescParam& param, std::string_view text, Naming naming) {
  // Labels and symbols are tried before numbers, so a text that is one item's label wins even if
  // it is also another item's value: "2" as the label of item 5 reads as 5.
  for (const res::CycleItem& item : param.cycle) {
    if (EqualIgnoringAsciiCase(text, item.label) || EqualIgnoringAsciiCase(text, item.symbol)) {
      return {Number(item.value), {}, {}};
    }
  }
  std::string error;
  const std::optional<std::int32_t> number = vh::cli::ParseInt32(text, error);
  const std::string items = param.label + " takes " + ItemList(param);
  if (!number) {
    return Refused(items + ", not " + Quoted(text));
  }
  for (const res::CycleItem& item : param.cycle) {
    if (item.value == *number) {
      return {Number(*number), {}, {}};
    }
  }
  // A whole number that matches no item is refused by label but kept by id or symbol: with items
  // 0, 1 and 2, a 7 is stored with a warning.
  if (naming == Naming::Label) {
    return Refused(items + ", not " + Quoted(text));
  }
  return {Number(*number),
          {},
          std::to_string(*number) + " is none of the items of " + param.label + ", " +
              ItemList(param) + "; stored as given"};
}

Reading ReadInt32(const res::DescParam& param, std::string_view text, Naming naming) {
  // A parameter with items is checked against those alone; its MIN and MAX are not consulted.
  if (!param.cycle.empty()) {
    return ReadItem(param, text, naming);
  }
  std::string error;
  const std::optional<std::int32_t> number = vh::cli::ParseInt32(text, error);
  if (!number) {
    return Refused(error);
  }
  Reading reading{Number(*number), {}, {}};
  CheckLimits(param, static_cast<double>(*number), naming, reading);
  return reading;
}

// A unit written after the number, and the description's unit it belongs to.
struct WrittenUnit {
  std::string_view suffix;
  std::string_view unit;
};

// The stored value of a number in the unit the editor shows (degrees,
// percent), in the written order of the arithmetic.
double FromShown(std::string_view unit, double shown) {
  // ShownNumber is the inverse and must know the same units. Folding pi / 180 into one factor
  // could change the last bit of stored values. For example, 90 degrees stores about 1.5708 and 50
  // percent stores 0.5.
  if (unit == "DEGREE") {
    return shown * std::numbers::pi / 180.0;
  }
  return unit == "PERCENT" ? shown / 100.0 : shown;
}

Reading ReadFloat(const res::DescParam& param, std::string_view text, Naming naming) {
  // rad has no unit name here because it needs no conversion; the code below recognises it by its
  // suffix and accepts it only where the parameter's unit is DEGREE.
  constexpr WrittenUnit kUnits[] = {
      {kDegreeSign, "DEGREE"}, {"deg", "DEGREE"}, {"rad", ""}, {"%", "PERCENT"}};
  const std::string unit = Unit(param);
  const std::string_view original = text;
  const WrittenUnit* written = nullptr;
  for (const WrittenUnit& u : kUnits) {
    // The text must be longer than the suffix, so a bare "deg" goes to ParseFloat whole and not as
    // an empty text. No suffix here ends in another, so the first match is the only one.
    if (EndsWith(text, u.suffix) && text.size() > u.suffix.size()) {
      written = &u;
      text.remove_suffix(u.suffix.size());
      break;
    }
  }
  std::string error;
  const std::optional<double> number = vh::cli::ParseFloat(text, error);
  if (!number) {
    return Refused(error);
  }
  // Radians are what an angle stores.
  const bool radians = written != nullptr && written->suffix == "rad";
  // A written unit must fit the parameter: 50% for an angle and 1.5rad for a share are both
  // refused. A number without a unit passes here for any parameter.
  if (written != nullptr && (radians ? unit != "DEGREE" : written->unit != unit)) {
    const std::string takes = unit == "DEGREE"    ? "an angle (90, 90\u00B0, 90deg, 1.5708rad)"
                              : unit == "PERCENT" ? "a share (50, 50%)"
                                                  : "a number without a unit";
    return Refused(param.label + " takes " + takes + ", not " + Quoted(original));
  }
  if (naming == Naming::Label && !std::isfinite(*number)) {
    return Refused("the editor takes finite numbers; name the parameter " + param.symbol +
                   " to store " + Quoted(text));
  }
  // Typed as the editor shows it, the number is compared with the limits as
  // typed, so that a limit itself is never refused by a rounding.
  const bool asShown = written != nullptr ? !radians : naming == Naming::Label;
  // Take an angle with MAX 180. By label, "180" is degrees, stores pi and is compared as 180. By
  // id, "180" is radians, stored as it is, and shows as about 10313 degrees, so it draws a
  // warning; "90deg" by id is still converted to about 1.5708.
  const double stored = asShown ? FromShown(unit, *number) : *number;
  Reading reading{Number(stored), {}, {}};
  // A NaN fails both comparisons in CheckLimits and would count as outside wherever a limit
  // exists, so values that are not finite skip the check.
  if (std::isfinite(stored)) {
    CheckLimits(param, asShown ? *number : ShownNumber(param, stored), naming, reading);
  }
  return reading;
}

}  // namespace

// Naming matters only for the Int32 and Float kinds; a Bool accepts the same words either way.
Reading ReadValue(const res::DescParam& param, std::string_view text, Naming naming) {
  switch (param.kind) {
    case res::ParamKind::Bool:
      return ReadBool(text);
    case res::ParamKind::Int32:
      return ReadInt32(param, text, naming);
    case res::ParamKind::Float:
      return ReadFloat(param, text, naming);
    case res::ParamKind::Gradient:
      return Refused("a gradient is set with --gradient");
    default:
      return Refused(Quoted(param.label) + " is a " + std::string(KindName(param.kind)) +
                     " and holds no value to set");
  }
}

std::string ShownText(const res::DescParam* param, const Number& value) {
  // The type held in the variant decides the format, not param's kind, so a double given for an
  // Int32 parameter is shown as a float and never as an item's label.
  if (const auto* real = std::get_if<double>(&value)) {
    return ShownFloat(param, *real);
  }
  if (const auto* integer = std::get_if<std::int32_t>(&value)) {
    return ShownInt32(param, *integer);
  }
  return std::get<bool>(value) ? "on" : "off";
}

std::string ShortestDecimal(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  char buffer[64];
  // to_chars ignores the locale and writes no terminating zero, so the length comes from
  // result.ptr. The buffer is longer than the shortest form of any double, so the call cannot run
  // out of room.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string StoredText(const Number& value) {
  if (const auto* real = std::get_if<double>(&value)) {
    return ShortestDecimal(*real);
  }
  if (const auto* integer = std::get_if<std::int32_t>(&value)) {
    return std::to_string(*integer);
  }
  return std::get<bool>(value) ? "true" : "false";
}

Number NumberOf(const res::DescParam& param, double value) {
  switch (param.kind) {
    case res::ParamKind::Bool:
      return Number(value != 0.0);
    case res::ParamKind::Int32:
      // The cast drops the fraction towards zero, 2.9 to 2 and -2.9 to -2. The caller must pass a
      // value within the int32 range, as the cast is undefined outside it.
      return Number(static_cast<std::int32_t>(value));
    default:
      return Number(value);
  }
}

std::optional<double> NumericAttribute(const res::DescParam& param, std::string_view name) {
  const auto it = param.attributes.find(std::string(name));
  // A missing attribute and one that ParseReal yields nothing for look alike to the caller:
  // CheckLimits takes both as no limit.
  return it == param.attributes.end() ? std::nullopt : res::ParseReal(it->second);
}

std::string Unit(const res::DescParam& param) {
  const auto it = param.attributes.find("UNIT");
  return it == param.attributes.end() ? std::string() : it->second;
}

std::string UnitSuffix(const res::DescParam& param) {
  const std::string unit = Unit(param);
  if (unit == "DEGREE") {
    return std::string(kDegreeSign);
  }
  // Any other unit, METER included, gets no suffix, and ShownNumber leaves its numbers
  // unconverted.
  return unit == "PERCENT" ? "%" : "";
}

double ShownNumber(const res::DescParam& param, double stored) {
  const std::string unit = Unit(param);
  if (unit == "DEGREE") {
    // Multiplying back does not always restore the typed number to the last bit, which is why
    // ReadFloat compares a number typed in shown units directly.
    return stored * 180.0 / std::numbers::pi;
  }
  return unit == "PERCENT" ? stored * 100.0 : stored;
}

std::string ItemList(const res::DescParam& param) {
  std::string list;
  for (const res::CycleItem& item : param.cycle) {
    list += (list.empty() ? "" : ", ") + item.label + " (" + std::to_string(item.value) + ")";
  }
  return list;
}

std::string_view KindName(res::ParamKind kind) {
  switch (kind) {
    case res::ParamKind::Float:
      return "float";
    case res::ParamKind::Int32:
      return "int32";
    case res::ParamKind::Bool:
      return "bool";
    case res::ParamKind::Gradient:
      return "gradient";
    case res::ParamKind::Button:
      return "button";
    case res::ParamKind::String:
      return "string";
    case res::ParamKind::Link:
      return "link";
    case res::ParamKind::Group:
      return "group";
  }
  return "none";
}

std::optional<scene::ValueType> StoredType(res::ParamKind kind) {
  switch (kind) {
    case res::ParamKind::Float:
      return scene::ValueType::Float;
    case res::ParamKind::Int32:
      return scene::ValueType::Int32;
    case res::ParamKind::Bool:
      return scene::ValueType::Bool;
    case res::ParamKind::Gradient:
      return scene::ValueType::Gradient;
    case res::ParamKind::String:
      return scene::ValueType::String;
    case res::ParamKind::Link:
      return scene::ValueType::Link;
    // A kind added to ParamKind counts as holding no value until it gets a case here.
    default:
      return std::nullopt;
  }
}

}  // namespace vh::values
