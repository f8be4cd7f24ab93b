/*
 * Checks functions that turn argument text into floats, integers, bools, image sizes, UV points,
 * settings, knot lists and ranges. Each parser returns an optional result and writes its complaint
 * into an error string, so the tests look at the value on success and at the message on refusal.
 * Tests with many inputs walk a local table and print the input text on failure, which names the
 * row at fault. Compound parsers put their own context before the number parser's message. The
 * expected messages are literal, so rewording one means editing the tables too.
 */
#include "scene/cli_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace vh::cli {
namespace {

using ::testing::HasSubstr;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CliValuesTest, FloatsParseExactly) {
  // Underflow is accepted and overflow is not: 1e-400 lies below the smallest subnormal, about
  // 4.9e-324, so it becomes zero and keeps its sign. 0.000001e-320 is 1e-326 and ends as zero the
  // same way.
  const struct {
    const char* text;
    double want;
  } cases[] = {
      {"0", 0.0},           {"-0", -0.0},      {"+1.5", 1.5},
      {".5", 0.5},          {"5.", 5.0},       {"0.1", 0.1},
      {"-2.5e-3", -2.5e-3}, {"1E300", 1e300},  {"4.9406564584124654e-324", 5e-324},
      {"1e-400", 0.0},      {"-1e-400", -0.0}, {"0.000001e-320", 0.0},
      {"inf", kInf},        {"-inf", -kInf},   {"+INF", kInf},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto v = ParseFloat(c.text, error);
    ASSERT_TRUE(v) << c.text << ": " << error;
    // Compares bits, since 0.0 == -0.0 would let a lost sign pass.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(c.want)) << c.text;
  }
  std::string error;
  // NaN never equals itself, so it needs isnan. The fallback 0.0 turns a refused parse into a
  // failed check instead of reading an empty optional.
  EXPECT_TRUE(std::isnan(ParseFloat("nan", error).value_or(0.0)));
}

TEST(CliValuesTest, FloatsRejectJunkAndOverflow) {
  // The whole text must be one decimal number. Several of these, such as the leading space, 0x10,
  // infinity and nan(1), are forms strtod would take.
  for (const char* text : {"", " 1", "1 ", "1.0x", "1e", "1e+", ".", "-", "+-1", "0x10", "1,5",
                           "nan(1)", "-nan", "infinity", "1..2", "e5"}) {
    std::string error;
    EXPECT_FALSE(ParseFloat(text, error)) << "'" << text << "'";
    EXPECT_EQ(error, std::string("expected a number, got '") + text + "'");
  }
  // Too large a number is an error of its own kind and does not turn into infinity. The last
  // exponent does not even fit in 32 bits.
  for (const char* text : {"1e400", "-1e400", "123456789e999999999999999999"}) {
    std::string error;
    EXPECT_FALSE(ParseFloat(text, error)) << text;
    EXPECT_EQ(error, std::string("number out of range: '") + text + "'");
  }
}

TEST(CliValuesTest, Int32sAreStrictAndRangeChecked) {
  // Both limits parse and one step past either is refused, where wrapping would turn 2147483648
  // into -2147483648. Fractions and exponents are refused even for whole values such as 1.0 and
  // 1e3.
  const struct {
    const char* text;
    std::optional<std::int32_t> want;
    const char* error;
  } cases[] = {
      {"0", 0, ""},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), ""},
      {"+2147483647", std::numeric_limits<std::int32_t>::max(), ""},
      {"007", 7, ""},
      {"2147483648", std::nullopt,
       "integer out of range (-2147483648 to 2147483647): '2147483648'"},
      {"-2147483649", std::nullopt, "integer out of range"},
      {"99999999999999999999", std::nullopt, "integer out of range"},
      {"1.0", std::nullopt, "expected an integer, got '1.0'"},
      {"", std::nullopt, "expected an integer"},
      {"-", std::nullopt, "expected an integer"},
      {"+-1", std::nullopt, "expected an integer"},
      {" 1", std::nullopt, "expected an integer"},
      {"1e3", std::nullopt, "expected an integer"},
      {"0x10", std::nullopt, "expected an integer"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ParseInt32(c.text, error), c.want) << c.text;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
  }
}

TEST(CliValuesTest, BoolsTakeFourSpellings) {
  // An empty optional marks a refused spelling: case counts, and neither spaces nor extra digits
  // are tolerated.
  const struct {
    const char* text;
    std::optional<bool> want;
  } cases[] = {{"true", true}, {"1", true}, {"false", false}, {"0", false},  {"True", {}},
               {"yes", {}},    {"", {}},    {"01", {}},       {"true ", {}}, {"2", std::nullopt}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ParseBool(c.text, error), c.want) << c.text;
    // The error must be set on refusal and stay untouched on success.
    EXPECT_EQ(error.empty(), c.want.has_value()) << c.text;
  }
}

TEST(CliValuesTest, ImageSizes) {
  // One number means a square, and each side runs from 1 to 16384. Signs are refused here,
  // although the integer parser takes them, and 0x10 must not pass as hexadecimal 16.
  const struct {
    const char* text;
    std::int32_t width, height;  // 0: rejected
  } cases[] = {
      {"512", 512, 512},     {"640x480", 640, 480},
      {"1x16384", 1, 16384}, {"16384", 16384, 16384},
      {"16385", 0, 0},       {"0x10", 0, 0},
      {"10x0", 0, 0},        {"-5", 0, 0},
      {"+5", 0, 0},          {"512x", 0, 0},
      {"x512", 0, 0},        {"2x3x4", 0, 0},
      {"512X512", 0, 0},     {"", 0, 0},
      {"1.5x2", 0, 0},       {"99999999999", 0, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto size = ParseImageSize(c.text, error);
    if (c.width == 0) {
      EXPECT_FALSE(size) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
    } else {
      ASSERT_TRUE(size) << c.text << ": " << error;
      EXPECT_EQ(size->width, c.width) << c.text;
      EXPECT_EQ(size->height, c.height) << c.text;
    }
  }
  std::string error;
  ParseImageSize("20000x5", error);
  // The message quotes the whole argument, not just the side that is too large.
  EXPECT_EQ(error, "image side out of range (1 to 16384): '20000x5'");
}

TEST(CliValuesTest, UvPoints) {
  std::string error;
  const auto two = ParseUvPoint("0.25,-1e3", error);
  ASSERT_TRUE(two) << error;
  EXPECT_EQ(two->u, 0.25);
  EXPECT_EQ(two->v, -1e3);
  // A point with two numbers gets w = 0.
  EXPECT_EQ(two->w, 0.0);
  const auto three = ParseUvPoint("inf,0,nan", error);
  ASSERT_TRUE(three) << error;
  EXPECT_EQ(three->u, kInf);
  EXPECT_TRUE(std::isnan(three->w));
  for (const char* text : {"", "1", "1,", ",1", "1,2,3,4", "1,,2", "1, 2", "a,b"}) {
    // The string is reused, so it is cleared first; otherwise an old message could satisfy the
    // check below.
    error.clear();
    EXPECT_FALSE(ParseUvPoint(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  ParseUvPoint("1,x", error);
  EXPECT_EQ(error, "in point '1,x': expected a number, got 'x'");
}

TEST(CliValuesTest, SettingsSplitAtTheFirstEquals) {
  // Only the first equals sign splits, so label=a=b gives the value a=b. The value may be empty
  // but the name may not; a name may contain a space, yet not start with one or hold a tab.
  const struct {
    const char* text;
    const char* name;  // nullptr: rejected
    const char* value;
  } cases[] = {
      {"VAPORA_SCALE=2", "VAPORA_SCALE", "2"},
      {"1020=0.5", "1020", "0.5"},
      {"label=a=b", "label", "a=b"},
      {"empty=", "empty", ""},
      {"=5", nullptr, ""},
      {"noequals", nullptr, ""},
      {"", nullptr, ""},
      {"Noise Strength=1", "Noise Strength", "1"},
      {" lead=1", nullptr, ""},
      {"tab\tinside=1", nullptr, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto setting = ParseSetting(c.text, error);
    if (c.name == nullptr) {
      EXPECT_FALSE(setting) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
    } else {
      ASSERT_TRUE(setting) << c.text << ": " << error;
      EXPECT_EQ(setting->name, c.name);
      EXPECT_EQ(setting->value, c.value);
    }
  }
}

TEST(CliValuesTest, KnotListsReadEveryField) {
  std::string error;
  // Runs of spaces separate knots, and the result keeps the typed order: position 1 stays ahead of
  // 0.5, unsorted.
  const auto knots = ParseKnotList("  0:0,0.5,1:3   1:1,1,1 0.5:-1,2e1,inf:0 ", error);
  ASSERT_TRUE(knots) << error;
  ASSERT_EQ(knots->size(), 3u);
  const KnotArgument& a = (*knots)[0];
  EXPECT_EQ(a.position, 0.0);
  EXPECT_EQ(a.g, 0.5);
  EXPECT_EQ(a.b, 1.0);
  EXPECT_EQ(a.interpolation, 3);
  EXPECT_EQ((*knots)[1].position, 1.0);
  EXPECT_EQ((*knots)[1].interpolation, kDefaultKnotInterpolation);
  const KnotArgument& c = (*knots)[2];
  EXPECT_EQ(c.position, 0.5);
  EXPECT_EQ(c.r, -1.0);
  EXPECT_EQ(c.g, 20.0);
  EXPECT_EQ(c.b, kInf);
  EXPECT_EQ(c.interpolation, 0);
}

TEST(CliValuesTest, KnotListErrorsNameTheKnot) {
  // Knots are numbered from 1 in messages. A trailing colon promises an interpolation code, so
  // leaving it blank is an error and does not select the default.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "expected at least one knot POS:R,G,B[:INTERP]"},
      {"   ", "expected at least one knot"},
      {"0:0,0,0 1:1,1", "knot 2 '1:1,1': expected POS:R,G,B or POS:R,G,B:INTERP"},
      {"0", "knot 1 '0': expected POS:R,G,B"},
      {"0:0,0,0:2:2", "knot 1 '0:0,0,0:2:2': expected"},
      {"0:0,0,0,0", "knot 1 '0:0,0,0,0': expected"},
      {"x:0,0,0", "knot 1 'x:0,0,0': expected a number, got 'x'"},
      {"0:0,y,0", "knot 1 '0:0,y,0': expected a number, got 'y'"},
      {"0:0,0,0:", "knot 1 '0:0,0,0:': the interpolation must be a code 0 or above, got ''"},
      {"0:0,0,0:-1", "the interpolation must be a code 0 or above, got '-1'"},
      {"0:0,0,0:1.5", "the interpolation must be a code 0 or above, got '1.5'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseKnotList(c.text, error)) << c.text;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
  }
}

TEST(CliValuesTest, Ranges) {
  std::string error;
  const auto range = ParseRange("-1.5:2:5", error);
  ASSERT_TRUE(range) << error;
  EXPECT_EQ(range->from, -1.5);
  EXPECT_EQ(range->to, 2.0);
  EXPECT_EQ(range->count, 5);
  EXPECT_TRUE(ParseRange("1:0:1", error));  // a falling range is allowed
  // The float parser accepts inf and nan, so the finite check on the ends belongs to the range
  // parser. A count of 0 or 10001 falls just outside the limits.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"0:1", "expected FROM:TO:COUNT, got '0:1'"},
      {"0:1:2:3", "expected FROM:TO:COUNT"},
      {"a:1:2", "in range 'a:1:2': expected a number, got 'a'"},
      {"0:inf:2", "in range '0:inf:2': the ends must be finite"},
      {"nan:1:2", "the ends must be finite"},
      {"0:1:0", "in range '0:1:0': the count must be 1 to 10000"},
      {"0:1:10001", "the count must be 1 to 10000"},
      {"0:1:2.5", "the count must be 1 to 10000"},
  };
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(ParseRange(c.text, error)) << c.text;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
  }
}

}  // namespace
}  // namespace vh::cli
