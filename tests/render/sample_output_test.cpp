// What one sample returns: placement of the pattern, the gradient position,
// the alpha gain, the sample record, failures and grading extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_fixture.h"

namespace {

using namespace render_test;

constexpr std::int32_t kAlpha = 7;

const Param kNoDistortion = Float(kNoiseStrength, 0.0);

// A profile of exactly `value` for every distance below 0.5 (and at 0.5):
// band 1 has no width, and band 2 ramps from band 1's value to its own.
Params FlatProfile(double value) {
  return {Bool(kBand1Enable, true),  Float(kBand1Value, value), Float(kBand1Width, 0.0),
          Bool(kBand2Enable, true),  Float(kBand2Value, value), Float(kBand2Width, 1.0),
          Float(kBand2Falloff, 1.0), Bool(kBand3Enable, false), Bool(kBand4Enable, false)};
}

// With the flat profile 1 and the linear gradient the sample is the gradient
// position t itself: K = (t, t, t) * 1, and the default grading returns
// (t - 0.5) + 0.5 for a grey, positive colour (and 0 for t = 0).
Params ReadPosition(std::int32_t mode) {
  return Join(FlatProfile(1.0), {LinearGradient(), Int(kGradientMode, mode), kNoDistortion});
}

struct SampleCase {
  const char* name;
  Params params;
  double u;
  double v;
  std::int32_t channel;
  double expected;  // every component
  double tolerance;
};

TEST(SampleOutput, PlacesThePatternAndReadsTheGradientWhereItShould) {
  constexpr std::int32_t kBands = 0;
  constexpr std::int32_t kRadial = 1;
  const double tRadial = 0.249 / 0.499;  // distance 0.25
  const double eps = 1e-12;
  const Params alphaGain2 = {Float(kAlphaGain, 2.0), LinearGradient(), kNoDistortion};
  const Params flatQuarter = Join(FlatProfile(0.25), alphaGain2);

  const SampleCase cases[] = {
      {"corner is black", {kNoDistortion}, 0.0, 0.0, 0, 0.0, 0.0},
      {"corner with grade offset 0.2",
       {kNoDistortion, Float(kGradeOffset, 0.2)},
       0.0,
       0.0,
       0,
       0.2,
       0.0},

      {"radial: centre clamps to 0", ReadPosition(kRadial), 0.5, 0.5, 0, 0.0, 0.0},
      {"radial: distance 0.5", ReadPosition(kRadial), 0.0, 0.5, 0, 1.0, 0.0},
      {"radial: distance 0.25", ReadPosition(kRadial), 0.25, 0.5, 0, tRadial, eps},
      {"radial: distance 0.25 along v", ReadPosition(kRadial), 0.5, 0.75, 0, tRadial, eps},

      {"offset u 0.25: centre at u 0.75", Join(ReadPosition(kRadial), {Float(kOffsetU, 0.25)}),
       0.75, 0.5, 0, 0.0, 0.0},
      {"offset u 0.25: u 0.5 is 0.25 away", Join(ReadPosition(kRadial), {Float(kOffsetU, 0.25)}),
       0.5, 0.5, 0, tRadial, eps},
      {"aspect 2: centre at u 0.25",
       Join(ReadPosition(kRadial), {Int(kAspectMode, 1), Float(kAspect, 2.0)}), 0.25, 0.5, 0, 0.0,
       0.0},
      {"aspect 2: u 0.375 is 0.25 away",
       Join(ReadPosition(kRadial), {Int(kAspectMode, 1), Float(kAspect, 2.0)}), 0.375, 0.5, 0,
       tRadial, eps},
      {"aspect 2: u 0.5 is 0.5 away",
       Join(ReadPosition(kRadial), {Int(kAspectMode, 1), Float(kAspect, 2.0)}), 0.5, 0.5, 0, 1.0,
       0.0},

      {"bands: a profile of 1 reads 0.99999", ReadPosition(kBands), 0.5, 0.5, 0, 0.99999, eps},
      {"bands: the same off centre", ReadPosition(kBands), 0.3, 0.6, 0, 0.99999, eps},
      {"mode 2 reads as bands", ReadPosition(2), 0.3, 0.6, 0, 0.99999, eps},
      {"mode -1 reads as bands", ReadPosition(-1), 0.3, 0.6, 0, 0.99999, eps},

      // Gain 2 doubles the profile (and so the position) and then the colour
      // again: 4 * gradient(1.5 * 0.33333) * 0.25.
      {"alpha gain, bands, channel 7", flatQuarter, 0.5, 0.5, kAlpha, 1.5 * 0.33333, eps},
      {"alpha gain, bands, channel 0", flatQuarter, 0.5, 0.5, 0, 0.75 * 0.33333 * 0.25, eps},
      {"alpha gain, bands, channel 15", flatQuarter, 0.5, 0.5, 15, 0.75 * 0.33333 * 0.25, eps},
      {"alpha gain, radial, channel 7", Join(flatQuarter, {Int(kGradientMode, kRadial)}), 0.25, 0.5,
       kAlpha, tRadial, eps},
      {"alpha gain, radial, channel 0", Join(flatQuarter, {Int(kGradientMode, kRadial)}), 0.25, 0.5,
       0, tRadial * 0.25, eps},
  };

  for (const SampleCase& c : cases) {
    VaporaHost scene;
    scene.set(c.params);
    const VhVector s = scene.sampleOnce(c.u, c.v, c.channel);
    EXPECT_EQ(s.x, s.y) << c.name;
    EXPECT_EQ(s.x, s.z) << c.name;
    if (c.tolerance == 0.0) {
      EXPECT_EQ(s.x, c.expected) << c.name;
    } else {
      EXPECT_NEAR(s.x, c.expected, c.tolerance) << c.name;
    }
  }
}

TEST(SampleOutput, TheRecordHoldsTheTransformedPointOnlyWithAChild) {
  // A quarter turn maps (u, v) = (0.3, 0.9) to (0.5 + b, 0.5 - a) = (0.9, 0.7).
  for (const bool noChild : {false, true}) {
    VaporaHost scene(noChild);
    scene.set({Float(kRotation, std::acos(0.0))});
    scene.host.initRender(scene.node);
    VhChannelData cd = vh::Host::channelData(0.3, 0.9, 0.4);
    scene.host.sample(scene.node, cd);
    scene.host.freeRender(scene.node);
    if (noChild) {
      EXPECT_EQ(cd.p.x, 0.3);
      EXPECT_EQ(cd.p.y, 0.9);
      EXPECT_EQ(cd.p.z, 0.4);
    } else {
      EXPECT_NEAR(cd.p.x, 0.9, 1e-15);
      EXPECT_NEAR(cd.p.y, 0.7, 1e-15);
      EXPECT_EQ(cd.p.z, 0.0);
    }
  }
}

TEST(SampleOutput, WithoutUsableGradientEverySampleIsBlackAndUngraded) {
  const double points[][2] = {{0.5, 0.5}, {0.45, 0.5}, {0.3, 0.6}, {0.0, 0.0}};
  enum class Failure { NoGradient, PreparationFails };
  for (const Failure failure : {Failure::NoGradient, Failure::PreparationFails}) {
    VaporaHost scene;
    // A grade offset would lift black to 0.2 if the colour were graded.
    scene.set({Float(kGradeOffset, 0.2)});
    if (failure == Failure::NoGradient) {
      scene.host.container(scene.node).erase(kGradient);
    } else {
      scene.host.faults().failOn(vh::FaultOp::RenderDataPrepare, 1, true);
    }
    scene.host.initRender(scene.node);
    for (const auto& p : points) {
      const VhVector s = scene.host.sampleUv(scene.node, p[0], p[1]);
      EXPECT_EQ(s.x, 0.0);
      EXPECT_EQ(s.y, 0.0);
      EXPECT_EQ(s.z, 0.0);
    }
    scene.host.freeRender(scene.node);
    EXPECT_EQ(scene.host.counters().liveRenderData, 0);
  }
}

TEST(SampleOutput, GradingExtremesApplyWhereverTheGradientIsRead) {
  const double points[][2] = {{0.5, 0.5}, {0.45, 0.5}, {0.25, 0.5}, {0.0, 0.0}, {0.9, 0.1}};
  {
    // Power 0 makes every component 1, the black corner included.
    VaporaHost scene;
    scene.set({Float(kGradePower, 0.0)});
    scene.host.initRender(scene.node);
    for (const auto& p : points) {
      const VhVector s = scene.host.sampleUv(scene.node, p[0], p[1]);
      EXPECT_EQ(s.x, 1.0);
      EXPECT_EQ(s.y, 1.0);
      EXPECT_EQ(s.z, 1.0);
    }
    scene.host.freeRender(scene.node);
  }
  {
    // An infinite contrast sends (1, 1, 0) to (inf, inf, -inf): the hue is
    // NaN and must take the fallback sector (the sanitizer builds trap a bad
    // conversion), which returns (v, t, p) = (inf, NaN, NaN).
    VhGradient yellow;
    vh::InsertKnot(yellow, VhGradientKnot{{1.0, 1.0, 0.0}, 1.0, 0.0, 0.5, 0, 3});
    VaporaHost scene;
    scene.set(
        Join(FlatProfile(1.0), {{kGradient, VhValue::Gradient(yellow)},
                                kNoDistortion,
                                Float(kGradeContrast, std::numeric_limits<double>::infinity())}));
    scene.host.initRender(scene.node);
    for (const auto& p : points) {
      if (std::hypot(p[0] - 0.5, p[1] - 0.5) > 0.5) {
        continue;
      }
      const VhVector s = scene.host.sampleUv(scene.node, p[0], p[1]);
      EXPECT_EQ(s.x, std::numeric_limits<double>::infinity());
      EXPECT_TRUE(std::isnan(s.y));
      EXPECT_TRUE(std::isnan(s.z));
    }
    scene.host.freeRender(scene.node);
  }
}

}  // namespace
