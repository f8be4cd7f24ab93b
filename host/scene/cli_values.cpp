#include "scene/cli_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/ascii_case.h"

namespace vh::cli {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

using platform::EqualIgnoringAsciiCase;

// Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict inside
// std::string for "'" + std::string(...) (GCC bug 105329).
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

// from_chars alone would take "nan(xyz)" and "infinity" and refuse a
// leading '+'; this grammar is what a user expects of a number.
bool IsDecimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
  }
  // Counts digits on both sides of the point together: "5." and ".5" pass, "." does not.
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      ++i;
    }
    std::size_t exponentDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
      ++i;
      ++exponentDigits;
    }
    if (exponentDigits == 0) {
      return false;
    }
  }
  // Leftover characters make the text fail, as in "1.5x".
  return i == s.size();
}

// For a decimal that from_chars finds out of range: whether it underflows
// (the decimal place of its leading digit plus its exponent is negative)
// rather than overflows.
bool IsTinyDecimal(std::string_view s) {
  // Relies on s having passed IsDecimal: s[0] exists, and an 'e' is followed by at least one
  // digit.
  std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
  // Becomes the power of ten of the first nonzero digit: 2 for "123", -3 for "0.001". With its
  // exponent, "0.001e-400" gives -403 and counts as tiny, while "123e400" gives 402 and does not.
  std::int64_t magnitude = 0;
  bool leadingFound = false;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    leadingFound = leadingFound || s[i] != '0';
    magnitude += leadingFound ? 1 : 0;
  }
  magnitude -= leadingFound ? 1 : 0;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i) {
      if (!leadingFound) {
        --magnitude;
        leadingFound = s[i] != '0';
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < s.size()) {  // the exponent, saturated: only its sign and size matter
    ++i;
    const bool negative = s[i] == '-';
    i += s[i] == '+' || s[i] == '-' ? 1 : 0;
    for (; i < s.size(); ++i) {
      // The cap keeps the product within 64 bits however many exponent digits are typed.
      exponent = std::min<std::int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
    }
    exponent = negative ? -exponent : exponent;
  }
  return magnitude + exponent < 0;
}

// Splits at every separator; empty parts are kept so that "1,,2" fails.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // There is at least one part: empty text, or text without the separator, comes back as a single
  // part.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) {
      return parts;
    }
    start = end + 1;
  }
}

}  // namespace

std::optional<double> ParseFloat(std::string_view text, std::string& error) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (EqualIgnoringAsciiCase(s, "inf")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (EqualIgnoringAsciiCase(s, "nan") && text.size() == 3) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (!IsDecimal(text)) {
    error = "expected a number, got " + Quoted(text);
    return std::nullopt;
  }
  double value = 0.0;
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow is a tiny number, not an error; overflow has no finite value.
    if (IsTinyDecimal(text)) {
      return negative ? -0.0 : 0.0;
    }
    error = "number out of range: " + Quoted(text);
    return std::nullopt;
  }
  if (ec != std::errc() || end != text.data() + text.size()) {
    error = "expected a number, got " + Quoted(text);
    return std::nullopt;
  }
  return value;
}

std::optional<std::int32_t> ParseInt32(std::string_view text, std::string& error) {
  std::string_view digits = text;
  std::size_t firstDigit = 0;
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);  // from_chars takes '-' only
  } else if (!digits.empty() && digits[0] == '-') {
    // Leaves the minus for from_chars and looks for the first digit after it.
    firstDigit = 1;
  }
  // Catches empty text, a lone sign and a second sign: "+-5" has lost its plus by now, and '-' is
  // not a digit.
  if (digits.size() == firstDigit || !IsDigit(digits[firstDigit])) {
    error = "expected an integer, got " + Quoted(text);
    return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    error = "integer out of range (-2147483648 to 2147483647): " + Quoted(text);
    return std::nullopt;
  }
  // Stopping early is an error as well: "0x10" reads as 0 and halts at the 'x', so hexadecimal is
  // not accepted here.
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    error = "expected an integer, got " + Quoted(text);
    return std::nullopt;
  }
  return value;
}

std::optional<bool> ParseBool(std::string_view text, std::string& error) {
  if (text == "true" || text == "1") {
    return true;
  }
  if (text == "false" || text == "0") {
    return false;
  }
  error = "expected true, false, 1 or 0, got " + Quoted(text);
  return std::nullopt;
}

std::optional<ImageSize> ParseImageSize(std::string_view text, std::string& error) {
  const std::vector<std::string_view> parts = Split(text, 'x');
  // Too few parts cannot occur, and an empty part, as in "640x", fails as an integer below.
  if (parts.size() > 2) {
    error = "expected a size W or WxH, got " + Quoted(text);
    return std::nullopt;
  }
  std::int32_t sides[2] = {0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string reason;
    const std::optional<std::int32_t> side = ParseInt32(parts[i], reason);
    // ParseInt32 would accept a sign, so it is refused separately. parts[i][0] is read only after
    // a successful parse, when the part cannot be empty.
    if (!side || parts[i][0] == '+' || parts[i][0] == '-') {
      error = "expected a size W or WxH, got " + Quoted(text);
      return std::nullopt;
    }
    if (*side < 1 || *side > kMaxImageSide) {
      error =
          "image side out of range (1 to " + std::to_string(kMaxImageSide) + "): " + Quoted(text);
      return std::nullopt;
    }
    sides[i] = *side;
  }
  // A single number gives a square image; "640x480" gives width, then height.
  return ImageSize{sides[0], parts.size() == 2 ? sides[1] : sides[0]};
}

std::optional<UvPoint> ParseUvPoint(std::string_view text, std::string& error) {
  const std::vector<std::string_view> parts = Split(text, ',');
  if (parts.size() != 2 && parts.size() != 3) {
    error = "expected a point U,V or U,V,W, got " + Quoted(text);
    return std::nullopt;
  }
  // The third coordinate stays 0 when the text gives just U,V.
  double coordinates[3] = {0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string reason;
    // ParseFloat also accepts inf and nan, so a coordinate need not be finite.
    const std::optional<double> value = ParseFloat(parts[i], reason);
    if (!value) {
      error = "in point " + Quoted(text) + ": " + reason;
      return std::nullopt;
    }
    coordinates[i] = *value;
  }
  return UvPoint{coordinates[0], coordinates[1], coordinates[2]};
}

std::optional<Setting> ParseSetting(std::string_view text, std::string& error) {
  // Splits at the first '=', so the value may hold more of them: "A=b=c" gives the name "A" and
  // the value "b=c". The value may also be empty.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    error = "expected NAME=VALUE, got " + Quoted(text);
    return std::nullopt;
  }
  const std::string_view name = text.substr(0, equals);
  // Inner spaces belong to editor labels ("Noise Strength"); nothing else
  // does.
  const bool spaceAtEnd = name.front() == ' ' || name.back() == ' ';
  if (spaceAtEnd || name.find_first_of("\t\n\r") != std::string_view::npos) {
    error = "a setting's name cannot start or end with a space, or hold tabs or line breaks: " +
            Quoted(text);
    return std::nullopt;
  }
  return Setting{std::string(name), std::string(text.substr(equals + 1))};
}

std::optional<std::vector<KnotArgument>> ParseKnotList(std::string_view text, std::string& error) {
  std::vector<KnotArgument> knots;
  std::size_t start = 0;
  while (true) {
    // Skips runs of spaces, so extra ones before, between or after knots do no harm.
    start = text.find_first_not_of(' ', start);
    if (start == std::string_view::npos) {
      break;
    }
    // find answers npos for the last knot; being the largest size, it is replaced by the text's
    // length.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view item = text.substr(start, end - start);
    start = end;

    const std::string where = "knot " + std::to_string(knots.size() + 1) + " " + Quoted(item);
    // "0.5:1,0,0:2" splits into "0.5", "1,0,0" and "2", and the middle field then into three
    // colour parts.
    const std::vector<std::string_view> fields = Split(item, ':');
    // An item without ':' has no fields[1], so colour stays empty and the item fails the check
    // below.
    const std::vector<std::string_view> colour =
        fields.size() >= 2 ? Split(fields[1], ',') : std::vector<std::string_view>{};
    if ((fields.size() != 2 && fields.size() != 3) || colour.size() != 3) {
      error = where + ": expected POS:R,G,B or POS:R,G,B:INTERP";
      return std::nullopt;
    }
    KnotArgument knot;
    // Must list its targets in the same order as numbers below, since the loop pairs them by
    // index.
    double* targets[4] = {&knot.position, &knot.r, &knot.g, &knot.b};
    const std::string_view numbers[4] = {fields[0], colour[0], colour[1], colour[2]};
    for (int i = 0; i < 4; ++i) {
      std::string reason;
      const std::optional<double> value = ParseFloat(numbers[i], reason);
      if (!value) {
        error = where + ": " + reason;
        return std::nullopt;
      }
      *targets[i] = *value;
    }
    // Without the third field the knot keeps the interpolation that KnotArgument starts with.
    if (fields.size() == 3) {
      std::string reason;
      const std::optional<std::int32_t> interpolation = ParseInt32(fields[2], reason);
      if (!interpolation || *interpolation < 0) {
        error = where + ": the interpolation must be a code 0 or above, got " + Quoted(fields[2]);
        return std::nullopt;
      }
      knot.interpolation = *interpolation;
    }
    knots.push_back(knot);
  }
  // Reached with no knots when the text is empty or holds nothing but spaces.
  if (knots.empty()) {
    error = "expected at least one knot POS:R,G,B[:INTERP]";
    return std::nullopt;
  }
  return knots;
}

std::optional<Range> ParseRange(std::string_view text, std::string& error) {
  const std::vector<std::string_view> parts = Split(text, ':');
  if (parts.size() != 3) {
    error = "expected FROM:TO:COUNT, got " + Quoted(text);
    return std::nullopt;
  }
  Range range;
  double* ends[2] = {&range.from, &range.to};
  for (int i = 0; i < 2; ++i) {
    std::string reason;
    const std::optional<double> value = ParseFloat(parts[static_cast<std::size_t>(i)], reason);
    // Infinite and nan ends pass ParseFloat, so they are refused here. The two ends are not
    // compared, so a descending range is accepted.
    if (!value || !std::isfinite(*value)) {
      error = "in range " + Quoted(text) + ": " + (value ? "the ends must be finite" : reason);
      return std::nullopt;
    }
    *ends[i] = *value;
  }
  std::string reason;
  const std::optional<std::int32_t> count = ParseInt32(parts[2], reason);
  // One message covers a malformed count and one outside the limits, so ParseInt32's own reason is
  // dropped.
  if (!count || *count < 1 || *count > kMaxRangeCount) {
    error =
        "in range " + Quoted(text) + ": the count must be 1 to " + std::to_string(kMaxRangeCount);
    return std::nullopt;
  }
  range.count = *count;
  return range;
}

}  // namespace vh::cli
