// Parsers for values given on the command line. Each is strict (the whole
// text must be the value, no spaces or trailing characters) and answers the
// value, or nothing with a one-line reason in error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vh::cli {

inline constexpr std::int32_t kMaxImageSide = 16384;
inline constexpr std::int32_t kMaxRangeCount = 10000;
inline constexpr std::int32_t kDefaultKnotInterpolation = 2;  // smooth knot

// A decimal number (sign, digits, fraction, exponent), or inf, -inf, nan.
std::optional<double> ParseFloat(std::string_view text, std::string& error);
std::optional<std::int32_t> ParseInt32(std::string_view text, std::string& error);
// true, false, 1 or 0.
std::optional<bool> ParseBool(std::string_view text, std::string& error);

struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
// W or WxH, each side 1 to kMaxImageSide; W alone is square.
std::optional<ImageSize> ParseImageSize(std::string_view text, std::string& error);

struct UvPoint {
  double u = 0.0;
  double v = 0.0;
  double w = 0.0;
};
// U,V or U,V,W.
std::optional<UvPoint> ParseUvPoint(std::string_view text, std::string& error);

struct Setting {
  std::string name;
  std::string value;  // may be empty or hold further '='
};
// NAME=VALUE, split at the first '='; the name is not empty and has no space
// at either end (editor labels have them inside).
std::optional<Setting> ParseSetting(std::string_view text, std::string& error);

struct KnotArgument {
  double position = 0.0;
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  std::int32_t interpolation = kDefaultKnotInterpolation;
};
// One or more POS:R,G,B[:INTERP] separated by spaces, e.g.
// "0:0,0,0:3 1:1,1,1:3".
std::optional<std::vector<KnotArgument>> ParseKnotList(std::string_view text, std::string& error);

struct Range {
  double from = 0.0;
  double to = 0.0;
  std::int32_t count = 0;
};
// FROM:TO:COUNT with finite ends and a count of 1 to kMaxRangeCount.
std::optional<Range> ParseRange(std::string_view text, std::string& error);

}  // namespace vh::cli
