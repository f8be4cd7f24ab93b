// A host with the built plug-in loaded and the default scene: render
// settings (engine 0, aspect 1) and a standard material whose colour channel
// holds one Vapora node. One per test, since a process holds one host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/gradient.h"
#include "core/host.h"
#include "core/value.h"

namespace render_test {

inline constexpr std::int32_t kVaporaType = 1063482;

// Parameter ids the tests set.
inline constexpr std::int32_t kBand1Enable = 1000;
inline constexpr std::int32_t kBand1Value = 1001;
inline constexpr std::int32_t kBand1Width = 1002;
inline constexpr std::int32_t kBand1Blend = 1003;
inline constexpr std::int32_t kBand1Falloff = 1004;
inline constexpr std::int32_t kBand2Enable = 1005;
inline constexpr std::int32_t kBand2Value = 1006;
inline constexpr std::int32_t kBand2Width = 1007;
inline constexpr std::int32_t kBand2Blend = 1008;
inline constexpr std::int32_t kBand2Falloff = 1009;
inline constexpr std::int32_t kBand3Enable = 1010;
inline constexpr std::int32_t kBand3Width = 1012;
inline constexpr std::int32_t kBand4Enable = 1015;
inline constexpr std::int32_t kScale = 1020;
inline constexpr std::int32_t kOffsetU = 1021;
inline constexpr std::int32_t kOffsetV = 1022;
inline constexpr std::int32_t kRotation = 1023;
inline constexpr std::int32_t kNoiseStrength = 5000;
inline constexpr std::int32_t kAspectMode = 6002;
inline constexpr std::int32_t kAspect = 6003;
inline constexpr std::int32_t kAlphaGain = 6004;
inline constexpr std::int32_t kGradeOffset = 6500;
inline constexpr std::int32_t kGradeContrast = 6501;
inline constexpr std::int32_t kGradePower = 6503;
inline constexpr std::int32_t kGradient = 6504;
inline constexpr std::int32_t kGradientMode = 6505;
inline constexpr std::int32_t kGradientOffset = 6506;

struct Param {
  std::int32_t id;
  VhValue value;
};
using Params = std::vector<Param>;

inline Param Float(std::int32_t id, double v) {
  return {id, VhValue::Float(v)};
}
inline Param Int(std::int32_t id, std::int32_t v) {
  return {id, VhValue::Int32(v)};
}
inline Param Bool(std::int32_t id, bool v) {
  return {id, VhValue::Bool(v)};
}

// Black at 0 to white at 1, linear: the colour read at t is (t, t, t) exactly.
inline Param LinearGradient() {
  VhGradient g;
  vh::InsertKnot(g, VhGradientKnot{{0.0, 0.0, 0.0}, 1.0, 0.0, 0.5, 0, vh::kInterpolationLinear});
  vh::InsertKnot(g, VhGradientKnot{{1.0, 1.0, 1.0}, 1.0, 1.0, 0.5, 1, vh::kInterpolationLinear});
  return {kGradient, VhValue::Gradient(g)};
}

inline Params Join(Params a, const Params& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class VaporaHost {
 public:
  // noChild: the node's noise child cannot be allocated.
  explicit VaporaHost(bool noChild = false) {
    std::string error;
    plugin = host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error);
    EXPECT_NE(plugin, nullptr) << error;
    document = host.createDocument();
    settings = host.createRenderSettings(document);
    host.container(settings).setInt32(vh::kRenderEngine, 0);
    host.container(settings).setFloat(vh::kRenderAspect, 1.0);
    material = host.createMaterial(document);
    node = createNode(noChild);
    host.setChannelShader(material, 0, node);
  }

  VhNode* createNode(bool noChild = false) {
    if (noChild) {
      host.faults().failOn(vh::FaultOp::NodeAlloc, 1);
    }
    VhNode* created = host.createShader(kVaporaType);
    host.faults().disarm(vh::FaultOp::NodeAlloc);
    EXPECT_NE(created, nullptr);
    return created;
  }

  void set(const Params& params) { set(node, params); }
  void set(VhNode* target, const Params& params) {
    for (const Param& p : params) {
      host.container(target).set(p.id, p.value);
    }
  }

  // One render cycle around a single sample; otherFlags: texture flag bits
  // besides the channel's.
  VhVector sampleOnce(double u, double v, std::int32_t channel = 0, std::int32_t otherFlags = 0) {
    host.initRender(node);
    VhChannelData cd = vh::Host::channelData(u, v, 0.0, channel);
    cd.texflag |= otherFlags;
    const VhVector c = host.sample(node, cd);
    host.freeRender(node);
    return c;
  }

  vh::Host host;
  vh::Plugin* plugin = nullptr;
  VhNode* document = nullptr;
  VhNode* settings = nullptr;
  VhNode* material = nullptr;
  VhNode* node = nullptr;
};

}  // namespace render_test
