// What one sample returns: placement of the pattern, the gradient position,
// the alpha gain, the sample record, failures and grading extremes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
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

// With the flat profile 1 and a linear gradient from black to `top` (a power
// of two) the colour before grading is top * t for the gradient position t,
// and the default grading returns a grey, positive k as GradeGrey(k).
Params ReadPosition(std::int32_t mode, double top = 1.0) {
  VhGradient g;
  vh::InsertKnot(g, VhGradientKnot{{0.0, 0.0, 0.0}, 1.0, 0.0, 0.5, 0, vh::kInterpolationLinear});
  vh::InsertKnot(g, VhGradientKnot{{top, top, top}, 1.0, 1.0, 0.5, 1, vh::kInterpolationLinear});
  return Join(FlatProfile(1.0),
              {{kGradient, VhValue::Gradient(g)}, Int(kGradientMode, mode), kNoDistortion});
}

// The default grading of a grey: contrast factor 1 about 0.5, offset 0; the
// HSV round trip keeps a positive grey and makes any other black. Exact, and
// the identity for 0.25 <= k < 2^52.
double GradeGrey(double k) {
  const double c = (((k - 0.5) * 1.0) + 0.5) + 0.0;
  return c > 0.0 ? c : 0.0;
}

// The gradient position in radial mode at the distance d from the centre.
double Radial(double d) {
  return (d * 2.004008016032064) - 0.002004008016031955;
}

// Black at -1 to white at 2: the colour read at t is (t + 1) / 3, so that a
// position is visible beyond both ends of 0 to 1.
Param WideGradient() {
  VhGradient g;
  vh::InsertKnot(g, VhGradientKnot{{0.0, 0.0, 0.0}, 1.0, -1.0, 0.5, 0, vh::kInterpolationLinear});
  vh::InsertKnot(g, VhGradientKnot{{1.0, 1.0, 1.0}, 1.0, 2.0, 0.5, 1, vh::kInterpolationLinear});
  return {kGradient, VhValue::Gradient(g)};
}

struct SampleCase {
  const char* name;
  Params params;
  double u;
  double v;
  std::int32_t channel;
  double expected;              // every component, exactly
  std::int32_t otherFlags = 0;  // texture flag bits besides the channel's
};

TEST(SampleOutput, PlacesThePatternAndReadsTheGradientWhereItShould) {
  constexpr std::int32_t kBands = 0;
  constexpr std::int32_t kRadial = 1;
  const double tRadial = Radial(0.25);  // about 0.249 / 0.499
  const double tMean = ((1.0 + 1.0) + 1.0) * 0.33333;
  const Params alphaGain2 = {Float(kAlphaGain, 2.0), LinearGradient(), kNoDistortion};
  const Params flatQuarter = Join(FlatProfile(0.25), alphaGain2);
  const double uNearCentre = 0.499;  // 0.001 from the centre, up to rounding
  const double top = 0x1p60;         // shows a position of about 1e-16 exactly

  const SampleCase cases[] = {
      {"corner is black", {kNoDistortion}, 0.0, 0.0, 0, 0.0},
      {"corner with grade offset 0.2", {kNoDistortion, Float(kGradeOffset, 0.2)}, 0.0, 0.0, 0, 0.2},

      {"radial: centre clamps to 0", ReadPosition(kRadial), 0.5, 0.5, 0, 0.0},
      {"radial: distance 0.5", ReadPosition(kRadial), 0.0, 0.5, 0, 1.0},
      {"radial: distance 0.25", ReadPosition(kRadial), 0.25, 0.5, 0, tRadial},
      {"radial: distance 0.25 along v", ReadPosition(kRadial), 0.5, 0.75, 0, tRadial},
      {"radial: 0.001 from the centre is the start", ReadPosition(kRadial, top), uNearCentre, 0.5,
       0, Radial(0.5 - uNearCentre) * top},
      {"radial: a position past 1 reads the gradient at 1",
       Join(ReadPosition(kRadial), {WideGradient(), Float(kGradientOffset, 0.75)}), 0.25, 0.5, 0,
       (1.0 - -1.0) / 3.0},
      {"radial: a position below 0 reads the gradient at 0",
       Join(ReadPosition(kRadial), {WideGradient(), Float(kGradientOffset, -0.75)}), 0.25, 0.5, 0,
       (0.0 - -1.0) / 3.0},

      {"offset u 0.25: centre at u 0.75", Join(ReadPosition(kRadial), {Float(kOffsetU, 0.25)}),
       0.75, 0.5, 0, 0.0},
      {"offset u 0.25: u 0.5 is 0.25 away", Join(ReadPosition(kRadial), {Float(kOffsetU, 0.25)}),
       0.5, 0.5, 0, tRadial},
      {"aspect 2: centre at u 0.25",
       Join(ReadPosition(kRadial), {Int(kAspectMode, 1), Float(kAspect, 2.0)}), 0.25, 0.5, 0, 0.0},
      {"aspect 2: u 0.375 is 0.25 away",
       Join(ReadPosition(kRadial), {Int(kAspectMode, 1), Float(kAspect, 2.0)}), 0.375, 0.5, 0,
       tRadial},
      {"aspect 2: u 0.5 is 0.5 away",
       Join(ReadPosition(kRadial), {Int(kAspectMode, 1), Float(kAspect, 2.0)}), 0.5, 0.5, 0, 1.0},

      {"bands: a profile of 1 reads 0.99999", ReadPosition(kBands), 0.5, 0.5, 0, tMean},
      {"bands: the same off centre", ReadPosition(kBands), 0.3, 0.6, 0, tMean},
      {"mode 2 reads as bands", ReadPosition(2), 0.3, 0.6, 0, tMean},
      {"mode -1 reads as bands", ReadPosition(-1), 0.3, 0.6, 0, tMean},

      // Gain 2 doubles the profile (and so the position) and then the colour
      // again: 4 * gradient(1.5 * 0.33333) * 0.25.
      {"alpha gain, bands, channel 7", flatQuarter, 0.5, 0.5, kAlpha, 1.5 * 0.33333},
      {"alpha gain, bands, channel 7 among other flag bits", flatQuarter, 0.5, 0.5, kAlpha,
       1.5 * 0.33333, 0x421},
      {"alpha gain, bands, channel 0", flatQuarter, 0.5, 0.5, 0,
       GradeGrey((0.75 * 0.33333) * 0.25)},
      {"alpha gain, bands, channel 15", flatQuarter, 0.5, 0.5, 15,
       GradeGrey((0.75 * 0.33333) * 0.25)},
      {"alpha gain, radial, channel 7", Join(flatQuarter, {Int(kGradientMode, kRadial)}), 0.25, 0.5,
       kAlpha, tRadial},
      {"alpha gain, radial, channel 0", Join(flatQuarter, {Int(kGradientMode, kRadial)}), 0.25, 0.5,
       0, GradeGrey(tRadial * 0.25)},
  };

  for (const SampleCase& c : cases) {
    VaporaHost scene;
    scene.set(c.params);
    const VhVector s = scene.sampleOnce(c.u, c.v, c.channel, c.otherFlags);
    EXPECT_EQ(s.x, s.y) << c.name;
    EXPECT_EQ(s.x, s.z) << c.name;
    EXPECT_EQ(s.x, c.expected) << c.name;
  }
}

TEST(SampleOutput, TheRecordHoldsTheTransformedPointOnlyWithAChild) {
  // Stretched, shifted, centred and turned, each sum in the order written:
  // every build must give these very bits.
  const double angle = 0.7, aspect = 1.3, offsetU = 0.1, offsetV = -0.2;
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  const auto transformed = [&](double u, double v, double w) {
    const double a = ((u * aspect) + -offsetU) - 0.5;
    const double b = (v + -offsetV) - 0.5;
    return VhVector{(((a * cosA) + 0.5) + (b * sinA)) + (w * 0.0),
                    (((a * -sinA) + 0.5) + (b * cosA)) + (w * 0.0),
                    (((a * 0.0) + 0.0) + (b * 0.0)) + (w * 0.0)};
  };
  const double inf = std::numeric_limits<double>::infinity();
  const VhVector points[] = {{0.3, 0.9, 0.4},   {0.0, 0.0, 0.0},   {0.77, 0.13, -2.0},
                             {1.0, 0.5, 1e300}, {0.61, 0.29, 0.0}, {0.5, 0.5, inf}};
  // The child is sampled whenever there is one, also at strength 0.
  const struct {
    bool noChild;
    double strength;
  } nodes[] = {{false, 0.2}, {false, 0.0}, {true, 0.2}};
  for (const auto [noChild, strength] : nodes) {
    VaporaHost scene(noChild);
    scene.set({Float(kRotation, angle), Int(kAspectMode, 1), Float(kAspect, aspect),
               Float(kOffsetU, offsetU), Float(kOffsetV, offsetV),
               Float(kNoiseStrength, strength)});
    scene.host.initRender(scene.node);
    for (const VhVector& uvw : points) {
      VhChannelData cd = vh::Host::channelData(uvw.x, uvw.y, uvw.z);
      scene.host.sample(scene.node, cd);
      const VhVector expected = noChild ? uvw : transformed(uvw.x, uvw.y, uvw.z);
      if (std::isinf(uvw.z) && !noChild) {
        // The third axis is zero, and zero times infinity is not a number.
        EXPECT_TRUE(std::isnan(cd.p.x) && std::isnan(cd.p.y) && std::isnan(cd.p.z));
        continue;
      }
      EXPECT_EQ(std::bit_cast<std::uint64_t>(cd.p.x), std::bit_cast<std::uint64_t>(expected.x))
          << cd.p.x << " at " << uvw.x << ", " << uvw.y;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(cd.p.y), std::bit_cast<std::uint64_t>(expected.y))
          << cd.p.y << " at " << uvw.x << ", " << uvw.y;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(cd.p.z), std::bit_cast<std::uint64_t>(expected.z))
          << cd.p.z << " at " << uvw.x << ", " << uvw.y;
    }
    scene.host.freeRender(scene.node);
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
