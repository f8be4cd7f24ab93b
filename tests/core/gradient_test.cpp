// The gradient's reading rules, through the host tables.
#include "core/gradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "core/host.h"
#include "support/same_bits.h"

namespace {

// Holds the host's gradient lookup to exact results, bit for bit rather than within a tolerance.
// Tests build knots, insert them into the fixture's gradient, turn it into render data with
// Prepare and read colours back with At. Most compare with values worked out by hand; the random
// test compares with PlainLookup, a direct reference version of the same rules. Prepare has to
// come after the last insert, and old render data has to be released before a second Prepare
// overwrites the pointer.
VhGradientKnot Knot(double r, double g, double b, double pos, int32_t interpolation,
                    double brightness = 1.0, double bias = 0.5) {
  return VhGradientKnot{{r, g, b}, brightness, pos, bias, 0, interpolation};
}

// The reading rules in their plainest form: sort, search, divide, shape,
// interpolate, as the header states them. The host's lookup works parts of
// this out when the render data is made and must give exactly these bits.
VhVector PlainLookup(std::vector<VhGradientKnot> knots, double t) {
  // Stable, so knots at one position keep the order they were inserted in, which decides the
  // colour there. The vector is a copy; the caller's knots stay unsorted.
  std::stable_sort(knots.begin(), knots.end(),
                   [](const VhGradientKnot& a, const VhGradientKnot& b) { return a.pos < b.pos; });
  const auto colour = [](const VhGradientKnot& k) {
    return VhVector{k.col.x * k.brightness, k.col.y * k.brightness, k.col.z * k.brightness};
  };
  if (knots.empty()) {
    return {0.0, 0.0, 0.0};
  }
  // Written as a negation so that NaN, for which each comparison is false, also takes the first
  // colour and never reaches the search.
  if (!(t >= knots.front().pos)) {
    return colour(knots.front());
  }
  // Finds the first knot strictly beyond t. The check above guarantees a knot at or before t, so
  // right - 1 exists and is the last such knot.
  const auto right = std::upper_bound(knots.begin(), knots.end(), t,
                                      [](double v, const VhGradientKnot& k) { return v < k.pos; });
  if (right == knots.end()) {
    return colour(knots.back());
  }
  const VhGradientKnot& k0 = *(right - 1);
  const VhGradientKnot& k1 = *right;
  double f = k1.pos == k0.pos ? 1.0 : (t - k0.pos) / (k1.pos - k0.pos);
  // Keeps 1 / b finite for a bias of 0.
  const double b = std::clamp(k0.bias, 0.001, 0.999);
  // A bias of 0.5 makes the factor 0 and leaves f alone. With bias 0.8 and f = 0.5 the divisor is
  // -0.75 * 0.5 + 1 = 0.625, so f becomes 0.8.
  f = f / ((1.0 / b - 2.0) * (1.0 - f) + 1.0);
  // The left knot alone picks the shape: 0 holds its colour, 1 and 2 are smooth, and other values
  // leave the biased fraction linear.
  if (k0.interpolation == 0) {
    f = 0.0;
  } else if (k0.interpolation == 1 || k0.interpolation == 2) {
    f = f * f * (3.0 - 2.0 * f);
  }
  const VhVector c0 = colour(k0);
  const VhVector c1 = colour(k1);
  // The form matters: c0 * (1 - f) + c1 * f is equal on paper but rounds differently, and the bits
  // would no longer match.
  return {c0.x + (c1.x - c0.x) * f, c0.y + (c1.y - c0.y) * f, c0.z + (c1.z - c0.z) * f};
}

class Gradient : public ::testing::Test {
 protected:
  // Releases first and then checks the counters, so each test on this fixture is also a leak test.
  void TearDown() override {
    t.gradient->releaseRenderData(data);
    t.gradient->free(g);
    EXPECT_EQ(host.counters().liveRenderData, 0);
    EXPECT_EQ(host.counters().liveGradients, 0);
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void Prepare() {
    const VhInitRenderStruct irs = {sizeof(VhInitRenderStruct), VH_ABI_VERSION, nullptr, 0, 0, 0};
    ASSERT_EQ(t.gradient->prepareRenderData(g, &irs, &data), VH_OK);
  }
  VhVector At(double pos) const {
    // Starts at -1 so that a lookup which writes nothing is not mistaken for black.
    VhVector c{-1, -1, -1};
    t.gradient->calcPixel(data, pos, &c);
    return c;
  }
  // The order of these members matters: t is taken from host, and g is allocated through t.
  vh::Host host;
  const VhHostTables& t = host.tables();
  VhGradient* g = t.gradient->alloc();
  VhGradientRenderData* data = nullptr;
};

TEST_F(Gradient, LinearIsExactlyTheLeftColourPlusTheScaledDifference) {
  const VhGradientKnot k0 = Knot(0.1, 0.7, 0.3, 0.2, 3);
  const VhGradientKnot k1 = Knot(0.9, 0.2, 0.35, 0.7, 3);
  t.gradient->insertKnot(g, &k1);  // out of order: render data sorts
  t.gradient->insertKnot(g, &k0);
  Prepare();
  for (double pos : {0.2, 0.25, 0.3333, 0.5, 0.69}) {
    // Spelled out like the lookup's own arithmetic. In doubles 0.7 - 0.2 is slightly below 0.5, so
    // a simplified span could change the last bit.
    const double f = (pos - 0.2) / (0.7 - 0.2);
    const VhVector c = At(pos);
    EXPECT_EQ(c.x, 0.1 + (0.9 - 0.1) * f) << pos;
    EXPECT_EQ(c.y, 0.7 + (0.2 - 0.7) * f) << pos;
    EXPECT_EQ(c.z, 0.3 + (0.35 - 0.3) * f) << pos;
  }
}

TEST_F(Gradient, OutsideTheKnotsTheEndColoursHold) {
  const VhGradientKnot k0 = Knot(0.2, 0.4, 0.6, 0.25, 2, 0.5);  // brightness halves it
  const VhGradientKnot k1 = Knot(1.0, 0.0, 1.0, 0.75, 2);
  t.gradient->insertKnot(g, &k0);
  t.gradient->insertKnot(g, &k1);
  Prepare();
  for (double pos : {0.0, 0.1, -5.0}) {
    const VhVector c = At(pos);
    EXPECT_EQ(c.x, 0.1);
    EXPECT_EQ(c.y, 0.2);
    EXPECT_EQ(c.z, 0.3);
  }
  // 1.0 lies beyond the last knot at 0.75, so its colour comes back unchanged.
  const VhVector high = At(1.0);
  EXPECT_EQ(high.x, 1.0);
  EXPECT_EQ(high.y, 0.0);
  EXPECT_EQ(high.z, 1.0);
}

TEST_F(Gradient, SmoothKnotShapesTheFractionAndTheLeftKnotDecides) {
  // Left knot smooth, right knot linear: the segment is smooth.
  const VhGradientKnot k0 = Knot(0, 0, 0, 0.0, 2);
  const VhGradientKnot k1 = Knot(1, 1, 1, 1.0, 3);
  t.gradient->insertKnot(g, &k0);
  t.gradient->insertKnot(g, &k1);
  Prepare();
  for (double pos : {0.1, 0.25, 0.5, 0.8}) {
    // The knots sit at 0 and 1, so the position is itself the fraction; 0.25 gives 0.0625 * 2.5 =
    // 0.15625.
    const double f = pos * pos * (3.0 - 2.0 * pos);
    EXPECT_EQ(At(pos).x, 0.0 + (1.0 - 0.0) * f) << pos;
  }
}

TEST_F(Gradient, StepHoldsTheLeftColourAndBiasMovesTheMiddle) {
  const VhGradientKnot step = Knot(0.3, 0.3, 0.3, 0.0, 0);
  const VhGradientKnot biased = Knot(0.0, 0.0, 0.0, 0.5, 3, 1.0, 0.8);
  const VhGradientKnot end = Knot(1.0, 1.0, 1.0, 1.0, 3);
  t.gradient->insertKnot(g, &step);
  t.gradient->insertKnot(g, &biased);
  t.gradient->insertKnot(g, &end);
  Prepare();
  // Just before the next knot the step still holds 0.3; at 0.5 that knot's own colour takes over.
  EXPECT_EQ(At(0.49).x, 0.3);
  EXPECT_EQ(At(0.5).x, 0.0);
  // 0.75 is halfway between 0.5 and 1.0, and the bias turns the fraction 0.5 into about 0.8.
  EXPECT_GT(At(0.75).x, 0.5);  // bias 0.8 pulls the segment's middle toward the right knot
  EXPECT_LT(At(0.75).x, 1.0);
  EXPECT_EQ(At(1.0).x, 1.0);
}

// Random gradients over the cases a shortcut could get wrong: spans that are
// powers of two (down to the subnormal, whose reciprocal is no double) and
// spans that are not, knots that share a position, every bias and
// interpolation, positions at, between and beyond the knots.
TEST_F(Gradient, EveryLookupIsThePlainRulesBitForBit) {
  // A fixed seed, so a reported gradient number can be reproduced.
  std::mt19937_64 random(2025);
  const double grid[] = {0.0, 0.125, 0.25, 0.5, 0.75, 1.0, 1.0 / 3.0, 0.1, 4.9e-324, -2.0, 3.0};
  const auto pick = [&random](auto& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
  };
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  long mismatches = 0;
  for (int n = 0; n < 400; ++n) {
    // The previous round's data and gradient go before new ones replace the pointers; in the first
    // round data is still null.
    t.gradient->releaseRenderData(data);
    data = nullptr;
    t.gradient->free(g);
    g = t.gradient->alloc();
    std::vector<VhGradientKnot> knots;
    const int count = std::uniform_int_distribution<int>(1, 7)(random);
    for (int k = 0; k < count; ++k) {
      // Three rounds in four draw from the grid, where repeats give knots that share a position.
      // The divisors 4, 3 and 5 have no common factor, so plain and random position, bias and
      // brightness meet in every combination within 60 rounds.
      const double pos = n % 4 == 0 ? unit(random) : pick(grid);
      const double bias = n % 3 == 0 ? 0.5 : unit(random);
      const auto interpolation = std::uniform_int_distribution<int32_t>(0, 4)(random);
      knots.push_back(Knot(unit(random), unit(random) * 2.0 - 0.5, unit(random), pos, interpolation,
                           n % 5 == 0 ? 1.0 : unit(random) * 3.0, bias));
      t.gradient->insertKnot(g, &knots.back());
    }
    Prepare();
    std::vector<double> at = {std::nan(""), std::numeric_limits<double>::infinity(), -1e300};
    for (const VhGradientKnot& k : knots) {
      at.push_back(k.pos);
      // The nearest doubles on either side of a knot catch a lookup that picks the wrong segment.
      at.push_back(std::nextafter(k.pos, 1e300));
      at.push_back(std::nextafter(k.pos, -1e300));
    }
    for (int i = 0; i < 64; ++i) {
      // Covers -2.25 to 3.25, a little beyond the grid's outermost knots at -2 and 3.
      at.push_back(unit(random) * 5.5 - 2.25);
    }
    for (double pos : at) {
      const VhVector got = At(pos);
      const VhVector want = PlainLookup(knots, pos);
      // The counter goes up only on a mismatch; all are counted, but only the first five are
      // printed.
      if (!vapora_test::SameBits(got, want) && ++mismatches <= 5) {
        ADD_FAILURE() << "gradient " << n << " at " << pos << ": " << got.x << " " << got.y << " "
                      << got.z << " instead of " << want.x << " " << want.y << " " << want.z;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Gradient, NoKnotsNoRenderDataAndEqualPositions) {
  Prepare();
  EXPECT_EQ(At(0.5).x, 0.0);
  VhVector c{1, 1, 1};
  // Missing render data has to write black; c starts at 1 so that an untouched result would show.
  t.gradient->calcPixel(nullptr, 0.5, &c);
  EXPECT_EQ(c.x, 0.0);
  EXPECT_EQ(c.z, 0.0);

  t.gradient->releaseRenderData(data);
  data = nullptr;
  const VhGradientKnot a = Knot(0.2, 0, 0, 0.5, 3);
  const VhGradientKnot b = Knot(0.8, 0, 0, 0.5, 3);
  const VhGradientKnot nanKnot = Knot(0, 0, 0, std::nan(""), 3);
  t.gradient->insertKnot(g, &a);
  t.gradient->insertKnot(g, &b);
  // A NaN position has no place in a sorted order, so the knot is refused with -1 and the lookups
  // below see only a and b.
  EXPECT_EQ(t.gradient->insertKnot(g, &nanKnot), -1);
  Prepare();
  EXPECT_EQ(At(0.4).x, 0.2);
  EXPECT_EQ(At(0.5).x, 0.8);  // at a shared position the later knot wins
  // NaN is treated like a position before the first knot.
  EXPECT_EQ(At(std::nan("")).x, 0.2);
}

TEST_F(Gradient, SettingsAreKeptAndRenderDataIsSharedReadOnlyAcrossThreads) {
  VhValue* zero = t.value->create();
  t.value->setInt32(zero, 0);
  EXPECT_TRUE(t.gradient->setData(g, 1002, zero));
  t.value->destroy(zero);
  // Read after the value was destroyed, so the gradient must hold its own copy. 9 is the fallback,
  // so 0 can only come from the stored setting.
  EXPECT_EQ(g->settings.getInt32(1002, 9), 0);

  for (int i = 0; i <= 4; ++i) {
    const VhGradientKnot k = Knot(i * 0.25, 1.0 - i * 0.25, 0.5, i * 0.25, 2);
    t.gradient->insertKnot(g, &k);
  }
  Prepare();
  std::vector<VhVector> expected;
  for (int i = 0; i <= 1000; ++i) {
    // Worked out on one thread first, as the reference for the concurrent lookups.
    expected.push_back(At(i / 1000.0));
  }
  // The threads only count differences, atomically, and the single check waits until they are
  // done.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n) {
    threads.emplace_back([&] {
      for (int i = 0; i <= 1000; ++i) {
        if (At(i / 1000.0).x != expected[static_cast<size_t>(i)].x) {
          ++mismatches;
        }
      }
    });
  }
  // Joined before the count is read and before the locals the threads use by reference go away.
  for (auto& th : threads) {
    th.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
