// The grey band profile along y = 0.5, read back through the sample output.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

using namespace render_test;

// How the profile v is read back exactly: a gradient of the single colour
// 2^32 (or -2^32 for a negative v) makes the colour before grading
// 2^32 * |v|, which for 2^-32 <= |v| < 2^20 the default grading returns
// unchanged ((k - 0.5) + 0.5 is exact there, and a positive grey keeps its
// value through HSV). Dividing by 2^32 is exact too.
constexpr double kReadBackScale = 0x1p32;
Params ReadProfile(double sign) {
  VhGradient g;
  const double c = sign * kReadBackScale;
  vh::InsertKnot(g, VhGradientKnot{{c, c, c}, 1.0, 0.5, 0.5, 0, vh::kInterpolationLinear});
  return {{kGradient, VhValue::Gradient(g)}};
}

// The profile's arithmetic in the order the shader does it, so that each
// case names the band and the pass that decide it: the running radius, a
// band's ramp up from the previous band's value, the last band's fade to 0.
double Radius(double inner, double width, double scale) {
  return inner + ((width * 0.5) * scale);
}
double Ramp(double dist, double inner, double outer, double blend, double from, double to) {
  const double s = (((outer - inner) * (1.0 - blend)) + inner) - 0.0001;
  const double k = 1.0 / (outer - s);
  const double t = (1.0 - (k * outer)) + (k * dist);
  return (t * (to - from)) + from;
}
double Fade(double dist, double outer, double length, double falloff, double value) {
  double f = (length * falloff) + outer;
  if (f <= outer) {
    f = outer + 0.001;
  }
  const double k = 1.0 / (f - outer);
  const double t = (1.0 - (k * f)) + (k * dist);
  return (t * (0.0 - value)) + value;
}

struct ProfileCase {
  const char* name;
  Params params;
  double u;
  double v;
  double expected;
};

enum class Distortion { NoChild, ChildAtStrengthZero };

class BandProfile : public ::testing::TestWithParam<Distortion> {};

TEST_P(BandProfile, MatchesTheBandTableAlongTheMiddleLine) {
  const Params band1Alone = {Float(kBand1Width, 0.25), Float(kBand1Blend, 0.5),
                             Bool(kBand2Enable, false), Bool(kBand3Enable, false),
                             Bool(kBand4Enable, false)};
  const Params allOff = {Bool(kBand1Enable, false), Bool(kBand2Enable, false),
                         Bool(kBand3Enable, false), Bool(kBand4Enable, false)};
  const Params lastFalloffZero = {Float(kBand2Falloff, 0.0)};
  const Params band2Blended = {Float(kBand2Width, 0.3), Float(kBand2Blend, 0.4),
                               Float(kScale, 0.9)};
  const Params narrowBand1 = {Float(kBand1Width, 0.00015)};
  const Params narrowLastNoFalloff = {Float(kBand1Width, 0.00015), Float(kBand1Falloff, 0.0),
                                      Bool(kBand2Enable, false)};
  // Radii 0.15, 0.05, 0.1: band 1's ramp and band 3's both hold at 0.0625.
  const Params shrinking = {Float(kBand1Width, 0.3), Float(kBand2Width, -0.2),
                            Bool(kBand3Enable, true), Float(kBand3Width, 0.1)};

  // The default table: band 1 (value 1) to 0.075, band 2 (0.2) to 0.125,
  // both blended over their whole width, band 2's falloff 0.55.
  const double r1 = Radius(0.0, 0.15, 1.0), r2 = Radius(r1, 0.1, 1.0);
  const double blendedR1 = Radius(0.0, 0.15, 0.9), blendedR2 = Radius(blendedR1, 0.3, 0.9);
  const double shrinkingR2 = Radius(Radius(0.0, 0.3, 1.0), -0.2, 1.0);
  const double uBlended = 0.2978515625, uBeyond = -0x1p-53;  // 0.5 - uBeyond is above 0.5

  const ProfileCase cases[] = {
      {"defaults: centre, about 0.00133", {}, 0.5, 0.5, Ramp(0.0, 0.0, r1, 1.0, 0.0, 1.0)},
      {"defaults: dist 0.05", {}, 0.45, 0.5, Ramp(0.5 - 0.45, 0.0, r1, 1.0, 0.0, 1.0)},
      {"defaults: the last outer radius belongs to the fade",
       {},
       0.375,
       0.5,
       Fade(r2, r2, 0.5, 0.55, 0.2)},
      {"defaults: dist 0.25, about 6/55", {}, 0.25, 0.5, Fade(0.25, r2, 0.5, 0.55, 0.2)},
      {"defaults: dist 0.375, about 1/55", {}, 0.125, 0.5, Fade(0.375, r2, 0.5, 0.55, 0.2)},
      {"defaults: dist 0.5 is still inside, about -4/55",
       {},
       0.0,
       0.5,
       Fade(0.5, r2, 0.5, 0.55, 0.2)},
      {"defaults: the corner is outside", {}, 0.0, 0.0, 0.0},
      {"defaults: just beyond the cut-off", {}, 0.0, 0.499, 0.0},
      {"band 1 alone: centre, about -0.997", band1Alone, 0.5, 0.5,
       Ramp(0.0, 0.0, 0.125, 0.5, 0.0, 1.0)},
      {"band 1 alone: dist 0.0625", band1Alone, 0.4375, 0.5,
       Ramp(0.0625, 0.0, 0.125, 0.5, 0.0, 1.0)},
      {"band 1 alone: the next double beyond 0.5 is outside", band1Alone, uBeyond, 0.5, 0.0},
      {"band 1 alone: at its outer radius", band1Alone, 0.375, 0.5,
       Fade(0.125, 0.125, 0.5, 1.0, 1.0)},
      {"last falloff 0: the shortest fade", lastFalloffZero, 0.25, 0.5,
       Fade(0.25, r2, 0.5, 0.0, 0.2)},
      {"a narrow last band without falloff: the shortest fade", narrowLastNoFalloff, 0.5 - 0x1p-11,
       0.5, Fade(0x1p-11, Radius(0.0, 0.00015, 1.0), 0.5, 0.0, 1.0)},
      {"band 2 blended over 0.4 of its width, scale 0.9", band2Blended, uBlended, 0.5,
       Ramp(0.5 - uBlended, blendedR1, blendedR2, 0.4, 1.0, 0.2)},
      {"band 1 narrower than the ramp's inward shift", narrowBand1, 0.5, 0.5,
       Ramp(0.0, 0.0, Radius(0.0, 0.00015, 1.0), 1.0, 0.0, 1.0)},
      {"radii that shrink: the last ramp that holds wins", shrinking, 0.4375, 0.5,
       Ramp(0.0625, shrinkingR2, Radius(shrinkingR2, 0.1, 1.0), 1.0, 0.2, 0.8)},
      {"all bands off: centre", allOff, 0.5, 0.5, 0.0},
      {"all bands off: dist 0.2", allOff, 0.3, 0.5, 0.0},
  };

  const bool noChild = GetParam() == Distortion::NoChild;
  VaporaHost scene(noChild);
  for (const ProfileCase& c : cases) {
    // The reader shows one sign; a profile of 0 is read with both.
    const double first = c.expected < 0.0 ? -1.0 : 1.0;
    for (const double sign : {first, c.expected == 0.0 ? -first : first}) {
      // Each case starts from a fresh node's defaults.
      const std::int64_t children = scene.host.counters().noiseAllocated;
      VhNode* node = scene.createNode(noChild);
      ASSERT_EQ(scene.host.counters().noiseAllocated - children, noChild ? 0 : 1);
      scene.set(node, ReadProfile(sign));
      scene.set(node, {Float(kNoiseStrength, noChild ? 0.2 : 0.0)});
      scene.set(node, c.params);
      scene.host.initRender(node);
      const VhVector s = scene.host.sampleUv(node, c.u, c.v);
      scene.host.freeRender(node);
      scene.host.freeNode(node);

      EXPECT_EQ(s.x, s.y) << c.name;
      EXPECT_EQ(s.x, s.z) << c.name;
      EXPECT_EQ(s.x / (sign * kReadBackScale), c.expected) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Distortion, BandProfile,
                         ::testing::Values(Distortion::NoChild, Distortion::ChildAtStrengthZero),
                         [](const auto& info) {
                           return info.param == Distortion::NoChild ? "NoChild"
                                                                    : "ChildAtStrengthZero";
                         });

}  // namespace
