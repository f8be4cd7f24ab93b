// The grey band profile along y = 0.5, read back through the sample output.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

using namespace render_test;

// How the profile v is read back from a sample: the gradient offset pushes
// the gradient position to 1, where the linear gradient is exactly white, so
// the colour before grading is 1 * v. The default grading with offset 32
// then returns ((v - 0.5) * 1 + 0.5) + 32 in every component: the colour is
// grey and positive, so the HSV round trip keeps it. Hence v = sample - 32,
// good to a few units of 32's last place, negative values included.
constexpr double kReadBackLift = 32.0;
Params ReadProfile() {
  return {LinearGradient(), Float(kGradientOffset, 100.0), Float(kGradeOffset, kReadBackLift)};
}

struct ProfileCase {
  const char* name;
  Params params;
  double u;
  double v;
  double expected;
  double tolerance;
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
  const double eps = 1e-13;

  const ProfileCase cases[] = {
      {"defaults: centre", {}, 0.5, 0.5, 0.0001 / 0.0751, eps},
      {"defaults: dist 0.05", {}, 0.45, 0.5, 0.0501 / 0.0751, eps},
      {"defaults: at the last outer radius", {}, 0.375, 0.5, 0.2, eps},
      {"defaults: dist 0.25, the fade wins", {}, 0.25, 0.5, 6.0 / 55.0, eps},
      {"defaults: dist 0.375", {}, 0.125, 0.5, 1.0 / 55.0, eps},
      {"defaults: dist 0.5 is still inside", {}, 0.0, 0.5, -4.0 / 55.0, eps},
      {"defaults: the corner is outside", {}, 0.0, 0.0, 0.0, eps},
      {"defaults: just beyond the cut-off", {}, 0.0, 0.499, 0.0, eps},
      {"band 1 alone: centre", band1Alone, 0.5, 0.5, -0.0624 / 0.0626, eps},
      {"band 1 alone: dist 0.0625", band1Alone, 0.4375, 0.5, 0.0001 / 0.0626, eps},
      {"band 1 alone: at its outer radius", band1Alone, 0.375, 0.5, 1.0, eps},
      {"last falloff 0: steep drop", lastFalloffZero, 0.25, 0.5, 0.2 - 125.0 * 0.2, 1e-9},
      {"all bands off: centre", allOff, 0.5, 0.5, 0.0, 0.0},
      {"all bands off: dist 0.2", allOff, 0.3, 0.5, 0.0, 0.0},
  };

  const bool noChild = GetParam() == Distortion::NoChild;
  VaporaHost scene(noChild);
  for (const ProfileCase& c : cases) {
    // Each case starts from a fresh node's defaults.
    const std::int64_t children = scene.host.counters().noiseAllocated;
    VhNode* node = scene.createNode(noChild);
    ASSERT_EQ(scene.host.counters().noiseAllocated - children, noChild ? 0 : 1);
    scene.set(node, ReadProfile());
    scene.set(node, {Float(kNoiseStrength, noChild ? 0.2 : 0.0)});
    scene.set(node, c.params);
    scene.host.initRender(node);
    const VhVector s = scene.host.sampleUv(node, c.u, c.v);
    scene.host.freeRender(node);
    scene.host.freeNode(node);

    EXPECT_EQ(s.x, s.y) << c.name;
    EXPECT_EQ(s.x, s.z) << c.name;
    if (c.tolerance == 0.0) {
      EXPECT_EQ(s.x, kReadBackLift) << c.name;
    } else {
      EXPECT_NEAR(s.x - kReadBackLift, c.expected, c.tolerance) << c.name;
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
