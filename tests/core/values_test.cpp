// Generic values, containers, texts and memory as a plug-in reaches them
// through the host tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/gradient.h"
#include "core/host.h"

namespace {

// Each test gets its own host, that host's tables and an empty container, so entries and counters
// from one test cannot reach another.
class Values : public ::testing::Test {
 protected:
  vh::Host host;
  // Bound from host, so host has to stay declared above it: members are initialised in declaration
  // order.
  const VhHostTables& t = host.tables();
  VhContainer c;
};

TEST_F(Values, EveryTableCarriesItsSizeAndVersion) {
  EXPECT_EQ(t.size, sizeof(VhHostTables));
  EXPECT_EQ(t.abiVersion, static_cast<uint32_t>(VH_ABI_VERSION));
  EXPECT_EQ(t.hostVersion, 2025100);
  EXPECT_EQ(t.memory->size, sizeof(VhMemoryOps));
  EXPECT_EQ(t.gradient->size, sizeof(VhGradientOps));
  EXPECT_EQ(t.system->size, sizeof(VhSystemOps));
  EXPECT_EQ(t.registry->version, static_cast<uint32_t>(VH_ABI_VERSION));
  host.setHostVersion(2024000);
  EXPECT_EQ(host.tables().hostVersion, 2024000);
}

// Each stored kind read back as Float, Int32 and Bool with default 7 / true.
TEST_F(Values, WrongTypedEntriesFollowTheConversionRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One stored value and the three readings expected of it. Floats lose their fraction towards
  // zero as Int32 (2.9 gives 2, -2.9 gives -2) and stop at the type's limits (1e20 gives the
  // maximum). NaN reads as 0 and false. Strings, links and gradients do not convert, not even
  // "12", so the caller's default comes back.
  struct Case {
    VhValue value;
    double asFloat;
    int32_t asInt;
    VhBool asBool;
  } cases[] = {
      {VhValue::Int32(-3), -3.0, -3, 1},
      {VhValue::Bool(false), 0.0, 0, 0},
      {VhValue::Float(2.9), 2.9, 2, 1},
      {VhValue::Float(-2.9), -2.9, -2, 1},
      {VhValue::Float(0.0), 0.0, 0, 0},
      {VhValue::Float(1e20), 1e20, std::numeric_limits<int32_t>::max(), 1},
      {VhValue::Float(-1e20), -1e20, std::numeric_limits<int32_t>::min(), 1},
      {VhValue::Float(nan), nan, 0, 0},
      {VhValue::String("12"), 7.0, 7, 1},
      {VhValue::Link(5), 7.0, 7, 1},
      {VhValue::Gradient(VhGradient{}), 7.0, 7, 1},
  };
  for (const Case& k : cases) {
    // Reuses id 1, so each case replaces the value of the one before.
    c.set(1, k.value);
    SCOPED_TRACE(k.value.kind);
    const double f = t.container->getFloat(&c, 1, 7.0);
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(k.asFloat)) {
      EXPECT_TRUE(std::isnan(f));
    } else {
      EXPECT_EQ(f, k.asFloat);
    }
    EXPECT_EQ(t.container->getInt32(&c, 1, 7), k.asInt);
    EXPECT_EQ(t.container->getBool(&c, 1, 1), k.asBool);
  }
  // An id that was not set and a null container both yield the default.
  EXPECT_EQ(t.container->getFloat(&c, 99, 0.25), 0.25);
  EXPECT_EQ(t.container->getFloat(nullptr, 1, 0.25), 0.25);
}

TEST_F(Values, ContainersIterateInAscendingIdOrderAndGetDataPointsAtTheStoredValue) {
  // Written out of order, so the ascending result cannot come from insertion order.
  for (int32_t id : {6504, 1000, 5003, 1}) {
    t.container->setInt32(&c, id, id);
  }
  std::vector<int32_t> ids;
  for (const auto& [id, value] : c.entries) {
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 1000, 5003, 6504}));

  // The pointer is the container's own entry, not a copy, hence the comparison with find.
  const VhValue* stored = t.container->getData(&c, 5003);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored, c.find(5003));
  EXPECT_EQ(t.value->getType(stored), VH_DTYPE_INT32);
  EXPECT_EQ(t.container->getData(&c, 2), nullptr);
}

// Against a std::map of the same writes: the same entries in the same order,
// and a value's address kept from its write until it is set again or
// erased, however many entries come and go around it (the flat storage
// moves nothing), through copies and moves too.
TEST_F(Values, ContainersMatchAMapAndKeepEachValueInPlaceUntilItChanges) {
  std::map<int32_t, std::string> model;
  std::map<int32_t, const VhValue*> placed;
  // A fixed seed repeats the same sequence on each run; the unsigned arithmetic wraps modulo 2^32.
  std::uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int step = 0; step < 4000; ++step) {
    // The remainder is made signed before 150 is subtracted, which keeps ids between -150 and 149,
    // negative ones included.
    const auto id = static_cast<int32_t>(next() % 300) - 150;
    if (next() % 4 == 0) {
      c.erase(id);
      model.erase(id);
      placed.erase(id);
    } else {
      const std::string text = std::to_string(step);
      c.setString(id, text);
      model[id] = text;
      // Recorded after the write, because setting an id again may move its value.
      placed[id] = c.find(id);
    }
    if (step % 500 == 0) {
      for (const auto& [kept, at] : placed) {
        ASSERT_EQ(c.find(kept), at) << "step " << step << ", id " << kept;
      }
    }
  }
  // Strictly rising ids prove the order and rule out duplicates. Starting from the int32 minimum
  // is fine because ids go no lower than -150.
  const auto expectModel = [&model](const VhContainer& container) {
    std::map<int32_t, std::string> seen;
    int32_t last = std::numeric_limits<int32_t>::min();
    for (const auto& [id, value] : container.entries) {
      EXPECT_GT(id, last);
      last = id;
      seen[id] = container.getString(id);
    }
    EXPECT_EQ(seen, model);
    EXPECT_EQ(container.entries.size(), model.size());
  };
  expectModel(c);

  VhContainer copy = c;
  // The model is left alone here, so the copy matches it only if it holds its own values.
  c.setString(model.begin()->first, "changed after the copy");
  expectModel(copy);
  VhContainer moved = std::move(copy);
  expectModel(moved);
  EXPECT_TRUE(copy.entries.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  // Assigning to the moved-from container must make it fully usable again.
  copy = moved;
  expectModel(copy);
}

TEST_F(Values, GradientValuesAreDeepCopiesAndLinksExposeTheirHandle) {
  VhGradient* g = t.gradient->alloc();
  VhGradientKnot knot{{1, 0, 0}, 1, 0.5, 0.5, 0, 3};
  t.gradient->insertKnot(g, &knot);
  VhValue* v = t.value->create();
  ASSERT_EQ(t.value->setCustomData(v, VH_CUSTOMDATA_GRADIENT, g), VH_OK);
  t.gradient->insertKnot(g, &knot);  // after wrapping: not seen by the value
  ASSERT_EQ(t.container->setData(&c, 6504, v), VH_OK);
  // Value and gradient are both gone before the container is read, so what it returns must be its
  // own copy.
  t.value->destroy(v);
  t.gradient->free(g);

  const auto* stored = static_cast<const VhGradient*>(
      t.value->getCustomData(t.container->getData(&c, 6504), VH_CUSTOMDATA_GRADIENT));
  ASSERT_NE(stored, nullptr);
  // One knot, although the source gradient had two when it was freed: the value copied it at
  // wrapping time.
  EXPECT_EQ(stored->knots.size(), 1u);
  EXPECT_EQ(t.value->getCustomData(t.container->getData(&c, 6504), 12345), nullptr);

  VhNode* doc = host.createDocument();
  ASSERT_EQ(t.container->setLink(&c, 8000, doc), VH_OK);
  const VhValue* link = t.container->getData(&c, 8000);
  EXPECT_EQ(t.value->getType(link), VH_DTYPE_LINK);
  ASSERT_NE(t.value->getLink(link), nullptr);
  EXPECT_EQ(t.document->resolveLink(t.value->getLink(link), doc, 0), doc);
  // stored is non-null here, so this asks a gradient value for a link and must get null.
  EXPECT_EQ(t.value->getLink(stored ? t.container->getData(&c, 6504) : nullptr), nullptr);
  // Setting a null link removes the entry rather than storing an empty one.
  t.container->setLink(&c, 8000, nullptr);
  EXPECT_EQ(t.container->getData(&c, 8000), nullptr);
  // The container still holds its gradient at 6504, so these counts cover only what create and
  // alloc handed out.
  EXPECT_EQ(host.counters().liveValues, 0);
  EXPECT_EQ(host.counters().liveGradients, 0);
}

TEST_F(Values, TextsAreReferenceCountedAndCopyOutTruncated) {
  const int64_t before = host.counters().liveStrings;
  VhString* s = t.string->create("Vapora", 6);
  t.string->retain(s);
  t.string->release(s);
  EXPECT_EQ(host.counters().liveStrings, before + 1);
  char buffer[4];
  // The return value is the full length, 6, even though the four-byte buffer takes just three
  // characters and the terminator.
  EXPECT_EQ(t.string->getUtf8(s, buffer, sizeof(buffer)), 6u);
  EXPECT_STREQ(buffer, "Vap");
  // With no buffer the call only reports the length.
  EXPECT_EQ(t.string->getUtf8(s, nullptr, 0), 6u);
  t.string->release(s);
  t.string->release(nullptr);
  EXPECT_EQ(host.counters().liveStrings, before);
}

TEST_F(Values, MemoryBlocksAreCountedClearedAndForeignPointersIgnored) {
  const int64_t before = host.counters().liveMemoryBlocks;
  auto* block = static_cast<unsigned char*>(t.memory->alloc(64, 1));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(block[i], 0);
  }
  EXPECT_EQ(host.counters().liveMemoryBlocks, before + 1);
  t.memory->free(block);
  t.memory->free(block);  // a second free is ignored
  int onStack = 0;
  t.memory->free(&onStack);  // so is a pointer the host never handed out
  t.memory->free(nullptr);
  // Of the four free calls only the first lowers the count.
  EXPECT_EQ(host.counters().liveMemoryBlocks, before);
}

}  // namespace
