// The colour grading of every sample, tested on its own: these cases pin the
// tie, not-a-number, threshold and clamping rules of the HSV round trip.
#include "colour_grading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using vapora::GradeColour;
using vapora::HsvToRgb;
using vapora::Rgb;
using vapora::RgbToHsv;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// tolerance 0 asks for the exact value; a NaN expected asks for a NaN.
void ExpectComponent(double expected, double actual, double tolerance, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
  } else if (tolerance == 0.0) {
    EXPECT_EQ(expected, actual) << what;
  } else {
    EXPECT_NEAR(expected, actual, tolerance) << what;
  }
}

void ExpectRgb(const Rgb& expected, const Rgb& actual, double tolerance, const std::string& what) {
  ExpectComponent(expected.r, actual.r, tolerance, what + " r");
  ExpectComponent(expected.g, actual.g, tolerance, what + " g");
  ExpectComponent(expected.b, actual.b, tolerance, what + " b");
}

struct GradeCase {
  const char* name;
  Rgb in;
  double offset;
  double contrast;
  double saturation;
  double power;
  Rgb expected;
  double tolerance;
};

TEST(GradeColour, MatchesTheGradingRules) {
  const GradeCase cases[] = {
      {"defaults keep a colour", {0.2, 0.4, 0.6}, 0, 0, 0, 1, {0.2, 0.4, 0.6}, 1e-12},
      {"a grey has no hue to strengthen", {0.3, 0.3, 0.3}, 0, 0, 1, 1, {0.3, 0.3, 0.3}, 0},
      {"nearly grey falls to its smallest component",
       {0.5, 0.5, 0.5 + 0.0004},
       0,
       0,
       0,
       1,
       {0.5, 0.5, 0.5},
       0},
      {"saturation above 1 is clamped", {-0.2, 0.5, 0.5}, 0, 0, 0, 1, {0.0, 0.5, 0.5}, 1e-12},
      {"contrast, then the clamped round trip",
       {0.2, 0.4, 0.6},
       0,
       1,
       0,
       1,
       {0.0, 0.35, 0.7},
       1e-12},
      {"the offset comes after the contrast",
       {0.2, 0.4, 0.6},
       0.1,
       1,
       0,
       1,
       {0.0, 0.4, 0.8},
       1e-12},
      {"just above the grey threshold the hue stays",
       {0.5, 0.5, 0.505},
       0,
       0,
       0,
       1,
       {0.5, 0.5, 0.505},
       1e-12},
      {"full desaturation keeps the largest component",
       {0.2, 0.4, 0.6},
       0,
       0,
       -1,
       1,
       {0.6, 0.6, 0.6},
       1e-12},
      {"double saturation", {0.2, 0.4, 0.6}, 0, 0, 1, 1, {0.0, 0.3, 0.6}, 1e-12},
      {"offset lifts black", {0, 0, 0}, 0.2, 0, 0, 1, {0.2, 0.2, 0.2}, 1e-15},
      {"power 0 gives white", {0.2, 0.4, 0.6}, 0, 0, 0, 0, {1, 1, 1}, 0},
      {"power 0 gives white even for NaN", {kNaN, 0.4, 0.6}, 0, 0, 0, 0, {1, 1, 1}, 0},
      {"non-positive colour, positive power", {-0.1, -0.2, 0}, 0, 0, 0, 2, {0, 0, 0}, 0},
      {"non-positive colour, negative power", {-0.1, -0.2, 0}, 0, 0, 0, -1, {kInf, kInf, kInf}, 0},
      // max(p, q) answers q unless p > q, so a NaN red makes the largest
      // component NaN, and the colour counts as black.
      {"NaN red makes the colour black", {kNaN, 0.5, 0.2}, 0, 0, 0, 1, {0, 0, 0}, 0},
      // A NaN blue is skipped by max and min, then poisons the hue only; the
      // NaN hue takes the first sector, so it comes back in green.
      {"NaN blue comes back in green", {0.2, 0.5, kNaN}, 0, 0, 0, 1, {0.5, kNaN, 0.2}, 1e-12},
  };
  for (const GradeCase& c : cases) {
    ExpectRgb(c.expected, GradeColour(c.in, c.offset, c.contrast, c.saturation, c.power),
              c.tolerance, c.name);
  }
}

TEST(GradeColour, PowerIsTheLastStepWithThePlatformPow) {
  const Rgb plain = GradeColour({0.2, 0.4, 0.6}, 0, 0, 0, 1);
  const Rgb squared = GradeColour({0.2, 0.4, 0.6}, 0, 0, 0, 2);
  EXPECT_EQ(std::pow(plain.r, 2.0), squared.r);
  EXPECT_EQ(std::pow(plain.g, 2.0), squared.g);
  EXPECT_EQ(std::pow(plain.b, 2.0), squared.b);
  ExpectRgb({0.04, 0.16, 0.36}, squared, 1e-12, "squared");
}

TEST(RgbToHsv, HexconeTriple) {
  const vapora::Hsv hsv = RgbToHsv({0.2, 0.4, 0.6});
  EXPECT_NEAR(7.0 / 12.0, hsv.h, 1e-12);
  EXPECT_NEAR(2.0 / 3.0, hsv.s, 1e-12);
  EXPECT_EQ(0.6, hsv.v);
}

struct HsvCase {
  const char* name;
  vapora::Hsv in;
  Rgb expected;
};

TEST(HsvToRgb, SectorsAndHuesOutsideTheCircle) {
  const HsvCase cases[] = {
      {"hue 1 is hue 0", {1.0, 1.0, 0.5}, {0.5, 0.0, 0.0}},
      {"last sector", {5.5 / 6.0, 1.0, 0.5}, {0.5, 0.0, 0.25}},
      {"negative hue takes the first sector's formula", {-0.5, 0.5, 0.8}, {0.8, 0.4, 0.4}},
      {"hue past the circle", {7.2 / 6.0, 0.5, 0.8}, {0.8, 0.48, 0.4}},
      // Beyond the int range, infinite or NaN: no integer sector exists.
      {"hue beyond the int range", {3e9, 0.5, 0.8}, {0.8, 0.4, 0.4}},
      {"hue far below the int range", {-1e20, 0.5, 0.8}, {0.8, 0.4, 0.4}},
      {"infinite hue", {kInf, 0.5, 0.8}, {0.8, kNaN, 0.4}},
      {"negative infinite hue", {-kInf, 0.5, 0.8}, {0.8, kNaN, 0.4}},
      {"NaN hue", {kNaN, 0.5, 0.8}, {0.8, kNaN, 0.4}},
      {"saturation below the threshold is grey", {kNaN, 0.0009, 0.8}, {0.8, 0.8, 0.8}},
  };
  for (const HsvCase& c : cases) {
    ExpectRgb(c.expected, HsvToRgb(c.in), 1e-12, c.name);
  }
}

}  // namespace
