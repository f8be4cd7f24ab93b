// A node as the host gets it from the plug-in: every parameter at its default,
// the five-knot gradient, and the private noise child.
#include <gtest/gtest.h>

#include <set>

#include "core/gradient.h"
#include "plugin_fixture.h"

namespace vapora_test {
namespace {

// Checks a freshly created node against tables of expected values, read straight from its
// container. Each row pairs an id with a type tag and a number, so one row type serves the node
// and its noise child alike. Scalars go through NumberOf to be compared as doubles, while the
// gradient is checked knot by knot in a test of its own. Object counts are compared with the
// fixture's baseline rather than with fixed totals.
struct Default {
  std::int32_t id;
  std::int32_t kind;
  double value;  // Bool and Int32 as their number
};

constexpr std::int32_t B = VH_DTYPE_BOOL;
constexpr std::int32_t I = VH_DTYPE_INT32;
constexpr std::int32_t F = VH_DTYPE_FLOAT;

// Saved with every scene: ids, kinds and values must never change.
const Default kDefaults[] = {
    {1000, B, 1},   {1001, F, 1.0}, {1002, F, 0.15}, {1003, F, 1.0}, {1004, F, 1.0},
    {1005, B, 1},   {1006, F, 0.2}, {1007, F, 0.1},  {1008, F, 1.0}, {1009, F, 0.55},
    {1010, B, 0},   {1011, F, 0.8}, {1012, F, 0.2},  {1013, F, 1.0}, {1014, F, 1.0},
    {1015, B, 0},   {1016, F, 0.2}, {1017, F, 0.2},  {1018, F, 1.0}, {1019, F, 1.0},
    {1020, F, 1.0}, {1021, F, 0.0}, {1022, F, 0.0},  {1023, F, 0.0}, {5000, F, 0.2},
    {5001, F, 2.0}, {5002, I, 665}, {5003, I, 2008}, {5004, F, 1.0}, {5005, F, 1.0},
    {6000, B, 1},   {6002, I, 0},   {6003, F, 1.0},  {6004, F, 1.0}, {6500, F, 0.0},
    {6501, F, 0.0}, {6502, F, 0.0}, {6503, F, 1.0},  {6505, I, 0},   {6506, F, 0.0},
};
// Kept out of kDefaults because a gradient has no single number to compare.
constexpr std::int32_t kGradientId = 6504;

// Picks the member that goes with the kind. Bool 1 and Float 1.0 both come out as 1.0, so callers
// compare the kind separately.
double NumberOf(const VhValue& value) {
  return value.kind == VH_DTYPE_FLOAT ? value.real : static_cast<double>(value.integer);
}

class PluginNewNode : public PluginTest {};

TEST_F(PluginNewNode, HoldsEveryDefaultUnderItsIdWithItsType) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  const VhContainer& data = host.container(node);
  std::set<std::int32_t> expectedIds{kGradientId};
  for (const Default& d : kDefaults) {
    SCOPED_TRACE(d.id);
    expectedIds.insert(d.id);
    const VhValue* value = data.find(d.id);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, d.kind);
    // Equality is exact: a 0.15 that had passed through single precision would differ from the
    // double 0.15 and fail.
    EXPECT_EQ(NumberOf(*value), d.value);
  }
  // Nothing else: buttons store no value, 6001 and 6005 are unused.
  std::set<std::int32_t> ids;
  // The loop above finds missing ids; this set finds extra ones, so it must equal the 40 table ids
  // plus the gradient's.
  for (const auto& [id, value] : data.entries) {
    ids.insert(id);
  }
  EXPECT_EQ(ids, expectedIds);
}

TEST_F(PluginNewNode, HasTheFiveKnotGradientWithSetting1002AtZero) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  const VhValue* value = host.container(node).find(kGradientId);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->kind, VH_CUSTOMDATA_GRADIENT);
  const VhGradient* gradient = host.container(node).getGradient(kGradientId);
  ASSERT_NE(gradient, nullptr);

  // This 1002 lives in the gradient's own settings and is separate from the node's 1002, a Float
  // of 0.15.
  const VhValue* setting = gradient->settings.find(1002);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->kind, VH_DTYPE_INT32);
  EXPECT_EQ(setting->integer, 0);

  const VhGradientKnot knots[] = {
      {{0.098, 0.0, 0.42}, 1.0, 0.0, 0.5, 0, 2}, {{0.52, 0.04, 0.47}, 1.0, 0.25, 0.5, 0, 2},
      {{0.14, 0.39, 0.86}, 1.0, 0.5, 0.5, 0, 2}, {{0.75, 0.5, 0.55}, 1.0, 0.75, 0.5, 0, 2},
      {{0.59, 0.3, 0.83}, 1.0, 1.0, 0.5, 0, 2},
  };
  // Asserted because the loop indexes both lists by the size of the expected one.
  ASSERT_EQ(gradient->knots.size(), std::size(knots));
  for (std::size_t i = 0; i < std::size(knots); ++i) {
    SCOPED_TRACE(i);
    const VhGradientKnot& got = gradient->knots[i];
    const VhGradientKnot& want = knots[i];
    EXPECT_EQ(got.col.x, want.col.x);
    EXPECT_EQ(got.col.y, want.col.y);
    EXPECT_EQ(got.col.z, want.col.z);
    EXPECT_EQ(got.brightness, want.brightness);
    EXPECT_EQ(got.pos, want.pos);
    EXPECT_EQ(got.bias, want.bias);
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.interpolation, want.interpolation);
  }
  // Only the container's copy is left.
  EXPECT_EQ(host.counters().liveGradients, baseline.liveGradients);
}

TEST_F(PluginNewNode, OwnsOneNoiseChildInNoListWithItsFourParameters) {
  VhNode* first = newNode();
  VhNode* second = newNode();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(host.counters().noiseAllocated, baseline.noiseAllocated + 2);
  VhNode* child = childOf(first);
  ASSERT_NE(child, nullptr);
  EXPECT_NE(childOf(second), nullptr);
  EXPECT_NE(childOf(second), child);
  EXPECT_EQ(child->type, kNoiseType);
  EXPECT_EQ(host.owner(child), nullptr);

  // The ids are the child's own: 1002 is 3.0 here but 0.15 on the node. The values 2008 and 665
  // equal the node's defaults for 5003 and 5002.
  const Default params[] = {{1002, F, 3.0}, {1022, I, 2099}, {1001, I, 2008}, {1024, I, 665}};
  for (const Default& p : params) {
    SCOPED_TRACE(p.id);
    const VhValue* value = child->data.find(p.id);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, p.kind);
    EXPECT_EQ(NumberOf(*value), p.value);
  }

  host.freeNode(first);
  EXPECT_FALSE(host.isAlive(child));
  // The one left belongs to second, so freeing a node takes its own child and no other.
  EXPECT_EQ(UnlistedNoiseNodes(host).size(), 1u);
}

}  // namespace
}  // namespace vapora_test
