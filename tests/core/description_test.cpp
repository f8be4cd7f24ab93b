// Descriptors and description containers.
#include "core/description.h"

#include <gtest/gtest.h>

#include "core/host.h"
#include "probe_type.h"

namespace {

// Checks how description ids are compared and what a loaded description holds. Id builds an id
// from a list of level ids, giving each level the same data type and counting the depth as it
// goes. The first test runs pairs of ids through the host's isPartOf table entry; the second
// registers the probe type, loads its description and looks parameters up by id.
VhDescId Id(std::initializer_list<int32_t> levels, int32_t dtype = 0) {
  VhDescId d{};
  for (int32_t id : levels) {
    d.levels[d.depth++] = VhDescLevel{id, dtype, 0};
  }
  return d;
}

TEST(Description, IsPartOfComparesLevelIdsDepthByDepth) {
  struct Case {
    VhDescId id;
    VhDescId whole;
    bool part;
  } cases[] = {
      {Id({1011}, 19), Id({1011}, 0), true},  // data types are not compared
      {Id({1011}), Id({1011, 3}), true},
      {Id({1011, 3}), Id({1011}), false},  // deeper than the whole
      {Id({1011, 4}), Id({1011, 3}), false},
      {Id({1001}), Id({1011}), false},
      {Id({}), Id({1011}), true},
  };
  vh::Host host;
  for (const Case& c : cases) {
    // The position is checked only for a match, where it equals the depth of the part: 1 for
    // {1011} within {1011, 3}, and 0 for the empty id.
    int32_t position = -1;
    EXPECT_EQ(host.tables().description->isPartOf(&c.id, &c.whole, &position) != 0, c.part);
    if (c.part) {
      EXPECT_EQ(position, c.id.depth);
    }
  }
  // Both arguments are the same object, so comparing levels could find no difference; the depth of
  // 9 alone has to make the answer false.
  VhDescId broken = Id({1});
  broken.depth = 9;
  EXPECT_FALSE(vh::IsPartOf(broken, broken, nullptr));
}

TEST(Description, LoadingFillsOneContainerPerParameter) {
  vh::Host host;
  const VhResource resource = probe::MakeResource();
  ASSERT_TRUE(probe::Register(host, probe::Callbacks(), resource));
  const VhDescriptionOps& ops = *host.tables().description;
  VhDescription description;
  // Nothing is registered under 4242. The same description object is then used for the load that
  // succeeds.
  EXPECT_FALSE(ops.load(&description, 4242));
  ASSERT_TRUE(ops.load(&description, probe::kType));
  EXPECT_EQ(ops.getSingleDescId(&description), nullptr);

  const VhDescId value = Id({probe::kRelabelled, 5});
  VhContainer* c = ops.getParameter(&description, &value);  // first level decides
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getString(vh::desc::kName), "Value");
  EXPECT_EQ(c->getString(vh::desc::kShortName), "Value");
  EXPECT_EQ(c->getInt32(vh::desc::kType), VH_DTYPE_FLOAT);
  EXPECT_EQ(c->getFloat(vh::desc::kMax), 2.5);
  EXPECT_EQ(c->getString(vh::desc::kUnit), "PERCENT");
  EXPECT_EQ(c->getString(vh::desc::kSymbol), "PROBE_VALUE");

  const VhDescId mode = Id({probe::kDependent});
  c = ops.getParameter(&description, &mode);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getInt32(vh::desc::kCycleCount), 2);
  // Entry i of a cycle sits at base + i, for values and labels alike, so + 1 reads the second of
  // the two entries.
  EXPECT_EQ(c->getInt32(vh::desc::kCycleValueBase + 1), 1);
  EXPECT_EQ(c->getString(vh::desc::kCycleLabelBase + 1), "B");

  const VhDescId missing = Id({777});
  // An unknown parameter gives null, not an empty container.
  EXPECT_EQ(ops.getParameter(&description, &missing), nullptr);
}

}  // namespace
