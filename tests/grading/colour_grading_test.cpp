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

// Every build gives these very bits: each case runs the steps with values
// that round, so that a step done in another order or form shows. The power
// is left at 1: it is the platform's pow, which the next test pins.
TEST(GradeColour, GivesTheSameBitsOnEveryBuild) {
  const GradeCase cases[] = {
      {"contrast",
       {0.3, 0.03, 0.87},
       0,
       0.45,
       0,
       1,
       {0x1.55281510ad338p-2, 0x0p+0, 0x1.095810624dd2fp+0},
       0},
      {"less saturation",
       {0.7, 0.3, 0.5},
       0,
       0,
       -0.3,
       1,
       {0x1.6666666666666p-1, 0x1.ae147ae147ae1p-2, 0x1.1eb851eb851ebp-1},
       0},
      {"offset, contrast, less saturation",
       {0.31, 0.47, 0.83},
       0.02,
       0.7,
       -0.35,
       1,
       {0x1.0346dc5d63885p-1, 0x1.5dcc63f141204p-1, 0x1.14bc6a7ef9db2p+0},
       0},
      {"offset, contrast, more saturation, green largest",
       {0.3, 0.8, 0.1},
       0.05,
       0.2,
       0.3,
       1,
       {0x1.0a3d70a3d70a2p-2, 0x1.d1eb851eb852p-1, 0x0p+0},
       0},
      {"offset, less contrast, more saturation, red largest",
       {0.9, 0.6, 0.2},
       -0.1,
       -0.25,
       0.6,
       1,
       {0x1.6666666666667p-1, 0x1.9999999999998p-2, 0x0p+0},
       0},
      {"the round trip, blue largest",
       {0.25, 0.15, 0.95},
       0,
       0,
       0,
       1,
       {0x1p-2, 0x1.3333333333335p-3, 0x1.e666666666666p-1},
       0},
  };
  for (const GradeCase& c : cases) {
    ExpectRgb(c.expected, GradeColour(c.in, c.offset, c.contrast, c.saturation, c.power), 0.0,
              c.name);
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
  // A red hue is 0, not a full turn.
  EXPECT_EQ(RgbToHsv({0.8, 0.2, 0.2}).h, 0.0);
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
