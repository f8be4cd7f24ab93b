// The band table and the stretch factor that InitRender builds, seen through
// samples taken with a flat white gradient and no noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plugin_fixture.h"

namespace vapora_test {
namespace {

constexpr double kTolerance = 1e-12;

// Band 1 alone reaching to 0.5 with a full ramp: the profile grows linearly
// with the distance from the centre, so it measures where the centre is.
double ProbeAt(double dist) {
  return (dist + 0.0001) / 0.5001;
}

class PluginBandSampling : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    node = newNode();
    ASSERT_NE(node, nullptr);
    prepare(node);
  }

  void prepare(VhNode* n) {
    UseWhiteGradient(host, n);
    host.container(n).setFloat(5000, 0.0);
  }

  void useProbe(VhNode* n) {
    host.container(n).setBool(1005, false);
    host.container(n).setFloat(1002, 1.0);
  }

  // One render of n, sampled on the line v = 0.5 (or at the given points).
  std::vector<double> greys(VhNode* n, const std::vector<std::pair<double, double>>& uv) {
    EXPECT_EQ(host.initRender(n), 0);
    std::vector<double> result;
    for (const auto& [u, v] : uv) {
      const VhVector c = host.sampleUv(n, u, v);
      EXPECT_EQ(c.x, c.y);
      EXPECT_EQ(c.y, c.z);
      result.push_back(c.x);
    }
    host.freeRender(n);
    return result;
  }

  void expectProfile(VhNode* n, const std::vector<std::pair<double, double>>& uvAndExpected) {
    std::vector<std::pair<double, double>> uv;
    for (const auto& [u, expected] : uvAndExpected) {
      uv.emplace_back(u, 0.5);
    }
    const std::vector<double> got = greys(n, uv);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i], uvAndExpected[i].second, kTolerance) << "u = " << uv[i].first;
    }
  }

  VhNode* node = nullptr;
};

TEST_F(PluginBandSampling, TheDefaultTableGivesTwoBandsAndTheirFade) {
  expectProfile(node, {
                          {0.5, 0.0001 / 0.0751},
                          {0.45, 0.0501 / 0.0751},
                          {0.375, 0.2},
                          {0.25, 6.0 / 55.0},
                          {0.125, 1.0 / 55.0},
                          {0.0, 0.0},  // -4/55
                      });
  EXPECT_EQ(greys(node, {{0.0, 0.0}, {1.0, 1.0}}), (std::vector<double>{0.0, 0.0}));
}

TEST_F(PluginBandSampling, AllBandsOffIsBlackEverywhere) {
  for (const std::int32_t id : {1000, 1005}) {
    host.container(node).setBool(id, false);
  }
  const std::vector<double> got = greys(node, {{0.5, 0.5}, {0.45, 0.5}, {0.3, 0.6}, {0.0, 0.5}});
  EXPECT_EQ(got, std::vector<double>(4, 0.0));
}

TEST_F(PluginBandSampling, DisabledBandsAddNothingToTheRadius) {
  // Band 3 alone, width 0.2 at scale 2: one ring ending at 0.2, fading out
  // over 0.5 * scale beyond it.
  host.container(node).setBool(1000, false);
  host.container(node).setBool(1005, false);
  host.container(node).setBool(1010, true);
  host.container(node).setFloat(1012, 0.2);
  host.container(node).setFloat(1020, 2.0);
  expectProfile(node, {
                          {0.5, 0.8 * 0.0001 / 0.2001},
                          {0.4, 0.8 * 0.1001 / 0.2001},
                          {0.3, 0.8},
                          {0.2, 0.72},
                          {0.05, 0.6},
                      });
}

TEST_F(PluginBandSampling, TheStretchAppliesAboutUZeroBeforeTheShift) {
  const struct {
    const char* name;
    std::int32_t mode;
    double aspect;
    double offsetU;
    double u;
    double dist;
  } cases[] = {
      {"custom 2: centre at 0.25", 1, 2.0, 0.0, 0.25, 0.0},
      {"custom 2: stretched distance", 1, 2.0, 0.0, 0.35, 0.2},
      {"none ignores the aspect", 0, 2.0, 0.0, 0.5, 0.0},
      {"none ignores the aspect", 0, 2.0, 0.0, 0.25, 0.25},
      {"unknown mode acts as none", 3, 2.0, 0.0, 0.5, 0.0},
      {"offset 0.25: centre at 0.75", 0, 1.0, 0.25, 0.75, 0.0},
      {"offset 0.25: shifted distance", 0, 1.0, 0.25, 0.5, 0.25},
      {"stretch then shift", 1, 2.0, 0.25, 0.375, 0.0},
  };
  useProbe(node);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.container(node).setInt32(6002, c.mode);
    host.container(node).setFloat(6003, c.aspect);
    host.container(node).setFloat(1021, c.offsetU);
    expectProfile(node, {{c.u, ProbeAt(c.dist)}});
  }
}

TEST_F(PluginBandSampling, TheNoiseMovesEachCoordinateByItsOwnFactor) {
  // A displaced sample is the undisplaced one at the displaced point, with
  // the child's grey n at the transformed point P: x' = (s * sU) * (n - x) + x
  // and y' = (s * sV) * (n - y) + y. Without rotation and offset a point of
  // [0.25, 1] transforms to itself, so the plain node samples (x', y') exactly.
  VhNode* child = childOf(node);
  ASSERT_NE(child, nullptr);
  VhNode* plain = newNode();
  ASSERT_NE(plain, nullptr);
  prepare(plain);
  const struct {
    double strength, factorU, factorV;
  } cases[] = {{1.0, 0.0, 3.0}, {0.5, 2.0, 0.0}, {0.8, 0.7, -1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factorU);
    host.container(node).setFloat(5000, c.strength);
    host.container(node).setFloat(5004, c.factorU);
    host.container(node).setFloat(5005, c.factorV);
    ASSERT_EQ(host.initRender(node), 0);
    ASSERT_EQ(host.initRender(plain), 0);
    int compared = 0;
    for (int j = 0; j < 10; ++j) {
      for (int i = 0; i < 10; ++i) {
        VhChannelData cd = vh::Host::channelData(0.25 + 0.075 * i, 0.25 + 0.075 * j);
        const VhVector got = host.sample(node, cd);
        VhChannelData at = vh::Host::channelData(cd.p.x, cd.p.y, cd.p.z);
        const double n = host.sample(child, at).x;
        const double x = ((c.strength * c.factorU) * (n - cd.p.x)) + cd.p.x;
        const double y = ((c.strength * c.factorV) * (n - cd.p.y)) + cd.p.y;
        if (x < 0.25 || x > 1.0 || y < 0.25 || y > 1.0) {
          continue;
        }
        const VhVector want = host.sampleUv(plain, x, y);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "at " << i << ", " << j;
        ++compared;
      }
    }
    EXPECT_GT(compared, 30);
    host.freeRender(plain);
    host.freeRender(node);
  }
}

TEST_F(PluginBandSampling, RenderModeTakesTheAspectFromTheActiveRenderSettings) {
  enum class Scene { Aspect2, AspectMissing, NoActiveSettings, NoDocument };
  const struct {
    const char* name;
    Scene scene;
    std::vector<std::pair<double, double>> expected;
  } cases[] = {
      {"6006 = 2", Scene::Aspect2, {{0.25, ProbeAt(0.0)}, {0.35, ProbeAt(0.2)}}},
      // Aspect 0: every u maps to the distance 0.5, where the fade starts at 1.
      {"6006 missing", Scene::AspectMissing, {{0.0, 1.0}, {0.3, 1.0}, {0.5, 1.0}, {0.9, 1.0}}},
      {"no active settings", Scene::NoActiveSettings, {{0.5, ProbeAt(0.0)}}},
      {"no document", Scene::NoDocument, {{0.5, ProbeAt(0.0)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VhNode* n = c.scene == Scene::NoDocument ? newNode() : nodeInMaterial();
    ASSERT_NE(n, nullptr);
    prepare(n);
    useProbe(n);
    host.container(n).setInt32(6002, 2);
    host.container(n).setFloat(6003, 3.0);  // the custom aspect plays no part
    if (c.scene == Scene::Aspect2) {
      host.container(host.activeRenderSettings(document)).setFloat(6006, 2.0);
    } else if (c.scene == Scene::NoActiveSettings) {
      host.setActiveRenderSettings(document, nullptr);
    }
    expectProfile(n, c.expected);
  }
}

}  // namespace
}  // namespace vapora_test
