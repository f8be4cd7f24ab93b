// Every parameter the node shows in the editor, set to the values a scene
// can hold but no slider offers: zero, negative, huge, the smallest
// subnormal, both infinities and not-a-number for Floats, the limits for
// Int32s, the other state for Bools. The node renders (alone and on many
// threads, to the same bits), answers the editor, and gives everything back.
#include <cmath>
#include <cstring>
#include <limits>

#include "robustness_fixture.h"

namespace robustness {
namespace {

using Limits = std::numeric_limits<double>;
namespace res = vh::res;

constexpr double kFloatValues[] = {0.0,
                                   -0.75,
                                   -1e300,
                                   1e300,
                                   Limits::denorm_min(),
                                   -Limits::denorm_min(),
                                   Limits::infinity(),
                                   -Limits::infinity(),
                                   Limits::quiet_NaN()};
constexpr std::int32_t kInt32Values[] = {std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), -1};

bool SameImage(const vh::render::Image& a, const vh::render::Image& b) {
  return a.pixels.size() == b.pixels.size() &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(double)) == 0;
}

class ExtremeValues : public RobustnessTest {
 protected:
  // Renders the node alone and on four threads, and asks the editor about
  // it: the whole description and every parameter's enabling.
  void exercise(VhNode* node) {
    const vh::render::Image alone = render(node, 1);
    const vh::render::Image threaded = render(node, 4);
    EXPECT_TRUE(SameImage(alone, threaded));
    const vh::EditorView view = host.describe(node);
    EXPECT_EQ(view.flags & VH_DESCFLAGS_DESC_LOADED, VH_DESCFLAGS_DESC_LOADED);
    // Any mode but 0, as the container reads it, relabels the band values.
    const bool bands = host.container(node).getInt32(reliability::kGradientMode) == 0;
    for (const vh::ParameterView& p : view.parameters) {
      if (p.id == 1001 || p.id == 1006 || p.id == 1011 || p.id == 1016) {
        EXPECT_EQ(p.label, bands ? "Color Offset" : "Brightness");
      }
    }
    for (const std::int32_t id : {1004, 1009, 1014, 1019, 6000, 6003, 6004, 11001}) {
      host.parameterEnabled(node, id);
    }
  }

  const res::Description& description() {
    return host.world().descriptions.at(reliability::kVaporaType).description;
  }
};

TEST_F(ExtremeValues, EveryFloatParameterAtEveryEdgeValue) {
  int cases = 0;
  for (const res::DescParam& p : description().params) {
    if (p.kind != res::ParamKind::Float) {
      continue;
    }
    for (const double value : kFloatValues) {
      SCOPED_TRACE(p.symbol + " = " + std::to_string(value));
      VhNode* node = newNode();
      host.container(node).setFloat(p.id, value);
      exercise(node);
      ++cases;
    }
  }
  EXPECT_GT(cases, 0);
}

TEST_F(ExtremeValues, EveryInt32ParameterAtItsLimits) {
  int cases = 0;
  for (const res::DescParam& p : description().params) {
    if (p.kind != res::ParamKind::Int32) {
      continue;
    }
    for (const std::int32_t value : kInt32Values) {
      SCOPED_TRACE(p.symbol + " = " + std::to_string(value));
      VhNode* node = newNode();
      host.container(node).setInt32(p.id, value);
      exercise(node);
      ++cases;
    }
  }
  EXPECT_GT(cases, 0);
}

TEST_F(ExtremeValues, EveryBoolParameterFlippedAndAllAtOnce) {
  VhNode* all = newNode();
  for (const res::DescParam& p : description().params) {
    if (p.kind != res::ParamKind::Bool) {
      continue;
    }
    SCOPED_TRACE(p.symbol);
    VhNode* node = newNode();
    const bool value = !host.container(node).getBool(p.id);
    host.container(node).setBool(p.id, value);
    host.container(all).setBool(p.id, value);
    exercise(node);
  }
  exercise(all);
}

// The same edge values on every Float at once: nothing in the node may rely
// on one sane parameter to keep another's arithmetic in bounds.
TEST_F(ExtremeValues, EveryFloatAtTheSameEdgeValueAtOnce) {
  for (const double value : kFloatValues) {
    SCOPED_TRACE(value);
    VhNode* node = newNode();
    for (const res::DescParam& p : description().params) {
      if (p.kind == res::ParamKind::Float) {
        host.container(node).setFloat(p.id, value);
      }
    }
    host.container(node).setInt32(reliability::kAspectMode, 1);
    exercise(node);
  }
}

}  // namespace
}  // namespace robustness
