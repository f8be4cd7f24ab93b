// The fault switch: every named operation counts its calls and fails on
// demand, so tests can first count a scenario and then sweep every call.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/host.h"
#include "probe_type.h"

namespace {

// Proves that each operation in the fault switch can be made to fail at a chosen call, and that a
// scenario survives such failures without leaking. The first test goes through a table with one
// lambda per operation, arming the switch and calling the lambda several times. The second counts
// the allocations of a small scenario, then fails them one by one. Nodes and render data made on
// the way are collected in the fixture and released in TearDown, while the host is still alive.
class Faults : public ::testing::Test {
 protected:
  // The lists also hold the null results of calls that were made to fail; these are handed to free
  // and releaseRenderData like the rest.
  void TearDown() override {
    for (VhNode* n : made) {
      t.node->free(n);
    }
    for (VhGradientRenderData* d : renderData) {
      t.gradient->releaseRenderData(d);
    }
  }
  // Declared before t, which is initialised from it.
  vh::Host host;
  const VhHostTables& t = host.tables();
  VhResource resource = probe::MakeResource();
  std::vector<VhNode*> made;
  std::vector<VhGradientRenderData*> renderData;
};

// One call of each operation; true when it failed.
TEST_F(Faults, EveryNamedOperationConsultsTheSwitch) {
  // Registered before any fault is armed, because the DescriptionLoad case needs the type to be
  // there.
  ASSERT_TRUE(probe::Register(host, probe::Callbacks(), resource));
  VhGradient* g = t.gradient->alloc();
  VhNode* noise = host.createShader(vh::kTypeNoiseShader);
  made.push_back(noise);
  struct Case {
    vh::FaultOp op;
    std::function<bool()> call;
  };
  // The lambdas capture by reference and use noise and g on each call, so both must outlive the
  // loop below.
  const std::vector<Case> cases = {
      {vh::FaultOp::MemoryAlloc,
       [&] {
         void* m = t.memory->alloc(8, 0);
         t.memory->free(m);
         return m == nullptr;
       }},
      {vh::FaultOp::NodeAlloc,
       [&] {
         VhNode* n = t.node->allocShader(vh::kTypeNoiseShader);
         made.push_back(n);
         return n == nullptr;
       }},
      {vh::FaultOp::Clone,
       [&] {
         VhNode* n = t.node->clone(noise, 0);
         made.push_back(n);
         return n == nullptr;
       }},
      {vh::FaultOp::GradientCreate,
       [&] {
         VhGradient* x = t.gradient->alloc();
         t.gradient->free(x);
         return x == nullptr;
       }},
      {vh::FaultOp::RenderDataPrepare,
       [&] {
         VhGradientRenderData* d = nullptr;
         const bool failed = t.gradient->prepareRenderData(g, nullptr, &d) != VH_OK;
         renderData.push_back(d);
         return failed;
       }},
      {vh::FaultOp::ResourceLoad, [&] { return t.resource->load(nullptr) == nullptr; }},
      {vh::FaultOp::RegisterShader, [&] { return !t.registry->registerShader(nullptr); }},
      {vh::FaultOp::RegisterDescription,
       [&] { return !t.registry->registerDescription(probe::kType, "XProbe", &resource); }},
      {vh::FaultOp::DescriptionLoad,
       [&] {
         VhDescription d;
         return !t.description->load(&d, probe::kType);
       }},
      {vh::FaultOp::ValueCreate,
       [&] {
         VhValue* v = t.value->create();
         t.value->destroy(v);
         return v == nullptr;
       }},
      {vh::FaultOp::StringCreate,
       [&] {
         VhString* s = t.string->create("x", 1);
         t.string->release(s);
         return s == nullptr;
       }},
  };
  // An operation added to the switch without a case here fails this check.
  ASSERT_EQ(cases.size(), static_cast<size_t>(vh::kFaultOpCount));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(vh::FaultOpName(c.op)));
    EXPECT_EQ(vh::FaultOpFromName(vh::FaultOpName(c.op)), c.op);
    // Arming also restarts the count: GradientCreate was already called once for g above, yet
    // three more calls must read as 3.
    host.faults().failOn(c.op, 2);
    const bool first = c.call();
    const bool second = c.call();
    const bool third = c.call();
    EXPECT_EQ(host.faults().calls(c.op), 3);
    // Both get a null argument and fail on each call, so for them only the call count shows that
    // the switch was consulted.
    if (c.op != vh::FaultOp::ResourceLoad && c.op != vh::FaultOp::RegisterShader) {
      EXPECT_FALSE(first);  // these two fail anyway for their bad argument
      EXPECT_FALSE(third);
    }
    EXPECT_TRUE(second);
    // With true the fault stays on from the given call onward, so both calls fail rather than just
    // the first.
    host.faults().failOn(c.op, 1, true);
    EXPECT_TRUE(c.call());
    EXPECT_TRUE(c.call());
    // A fault left on would also hit later cases that go through the same operation.
    host.faults().disarm(c.op);
  }
  t.gradient->free(g);
  EXPECT_FALSE(vh::FaultOpFromName("nonsense"));
}

// Count the allocations of a scenario, then fail each one in turn.
TEST_F(Faults, SweepingEveryCallOfAScenario) {
  const auto scenario = [&] {
    std::vector<void*> blocks;
    int failures = 0;
    for (int i = 0; i < 5; ++i) {
      void* b = t.memory->alloc(16 * (i + 1), 1);
      // A failed allocation is counted and the loop goes on, so the number of calls is 5 whatever
      // fails and the sweep's numbering stays valid.
      failures += b == nullptr ? 1 : 0;
      blocks.push_back(b);
    }
    for (void* b : blocks) {
      t.memory->free(b);
    }
    return failures;
  };
  const int64_t live = host.counters().liveMemoryBlocks;
  host.faults().reset();
  EXPECT_EQ(scenario(), 0);
  const int64_t calls = host.faults().calls(vh::FaultOp::MemoryAlloc);
  ASSERT_EQ(calls, 5);
  for (int64_t i = 1; i <= calls; ++i) {
    // Each arming starts counting anew: with i = 3 only the third block is null and the other four
    // are allocated and freed.
    host.faults().failOn(vh::FaultOp::MemoryAlloc, i);
    EXPECT_EQ(scenario(), 1) << i;
    // Compared with the count from before the sweep, so a block left behind by any round shows up
    // at that round.
    EXPECT_EQ(host.counters().liveMemoryBlocks, live);
  }
  host.faults().failOn(vh::FaultOp::MemoryAlloc, 3, true);
  // Calls 3, 4 and 5 fail.
  EXPECT_EQ(scenario(), 3);
}

}  // namespace
