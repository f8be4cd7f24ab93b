// The host's noise shader: a seeded, deterministic, bounded gradient noise
// that many threads can sample at once.
#include "core/noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "core/host.h"
#include "core/reference_noise.h"

namespace {

// Builds shaders that are ready to sample. Each test has its own host, so counters and nodes do
// not carry over.
class Noise : public ::testing::Test {
 protected:
  // The parameters go into the container before initRender, so the shader is prepared with them
  // already in place. The defaults are type 2008 at frequency 4; tests name only what they vary.
  VhNode* MakeNoise(int32_t seed, double octaves, int32_t type = 2008, double frequency = 4.0) {
    VhNode* n = host.createShader(vh::kTypeNoiseShader);
    host.container(n).setInt32(1001, type);
    host.container(n).setFloat(1002, octaves);
    host.container(n).setFloat(1003, frequency);
    host.container(n).setInt32(1022, 2099);
    host.container(n).setInt32(1024, seed);
    host.initRender(n);
    return n;
  }
  // Reads one channel only; the range test checks that all three channels are equal.
  double Grey(VhNode* n, double u, double v) { return host.sampleUv(n, u, v).x; }
  vh::Host host;
};

TEST_F(Noise, SameSeedSameValuesOtherSeedOtherValues) {
  VhNode* a = MakeNoise(665, 2.0);
  VhNode* b = MakeNoise(665, 2.0);
  VhNode* c = MakeNoise(666, 2.0);
  int differing = 0;
  for (int i = 0; i < 200; ++i) {
    // u runs from 0 to 2.587 and v from 1 down to -0.393, so the walk leaves the unit square and
    // crosses zero.
    const double u = 0.013 * i;
    const double v = 1.0 - 0.007 * i;
    ASSERT_EQ(Grey(a, u, v), Grey(b, u, v));
    differing += Grey(a, u, v) != Grey(c, u, v) ? 1 : 0;
  }
  // Not all 200 points have to differ, since two seeds can still pick the same gradients around a
  // point.
  EXPECT_GT(differing, 150);
}

TEST_F(Noise, GreyStaysInTheUnitRangeAndUsesIt) {
  // 4242 is a type the shader does not know.
  for (int32_t type : {2008, 2010, 4242}) {
    VhNode* n = MakeNoise(665, 5.5, type);
    // Each bound starts at the opposite end of the range, so the first sample replaces both.
    double lo = 1.0;
    double hi = 0.0;
    for (int i = 0; i < 100; ++i) {
      for (int j = 0; j < 100; ++j) {
        VhChannelData cd = vh::Host::channelData(i * 0.0317 - 1.0, j * 0.0291 + 3.0, 0.37);
        const VhVector c = host.sample(n, cd);
        ASSERT_GE(c.x, 0.0);
        ASSERT_LE(c.x, 1.0);
        ASSERT_EQ(c.x, c.y);
        ASSERT_EQ(c.x, c.z);
        lo = std::min(lo, c.x);
        hi = std::max(hi, c.x);
      }
    }
    // A constant grey would pass the bounds above; the spread shows that the noise really varies.
    EXPECT_GT(hi - lo, 0.3) << type;
  }
  // Unknown types act as fBm.
  EXPECT_EQ(Grey(MakeNoise(7, 2.0, 4242), 0.3, 0.6), Grey(MakeNoise(7, 2.0, 2008), 0.3, 0.6));
  // Points far outside any lattice do not break it.
  VhChannelData far = vh::Host::channelData(1e300, -1e300, std::nan(""));
  // The reference algorithm takes each octave as 0 here, which gives fBm 0.5. This test asks only
  // for a value within range; the next one checks the bits.
  const double g = host.sample(MakeNoise(1, 2.0), far).x;
  EXPECT_GE(g, 0.0);
  EXPECT_LE(g, 1.0);
}

// Every bit of the host's sample is the plain algorithm's, over the
// parameters' whole range and the points where a restructuring would slip:
// lattice points, both sides of zero, the lattice's limit, values that are
// not finite.
TEST_F(Noise, EverySampleIsThePlainAlgorithmsBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  // The values are multiplied by the frequency before they meet the lattice limit of
  // 4503599627370496. At frequency 4, for example, 1e15 + 0.5 stays below the limit in the first
  // octave and passes it in the second, so one sample mixes both paths.
  std::vector<double> coordinates = {0.0,
                                     -0.0,
                                     1e-300,
                                     4.9e-324,
                                     -4.9e-324,
                                     1.0,
                                     -1.0,
                                     255.0,
                                     256.0,
                                     -256.5,
                                     0.25,
                                     0.999999999,
                                     1e15 + 0.5,
                                     -1e15 - 0.25,
                                     4503599627370495.0,
                                     -4503599627370495.5,
                                     4503599627370496.0,
                                     1e300,
                                     inf,
                                     -inf,
                                     std::nan("")};
  // Adds ordinary points from -2.3 to 2.691, which makes 45 coordinates. With three z values and
  // twelve cases that is 45 * 45 * 3 * 12 = 72900 samples.
  for (int i = 0; i < 24; ++i) {
    coordinates.push_back(-2.3 + 0.217 * i);
  }
  struct Case {
    int32_t seed;
    double octaves;
    int32_t type;
    double frequency;
  };
  // The octave counts cover both clamps: 0.3 and NaN are raised to 1, and 17 is cut to 16.
  // Negative, huge, infinite and NaN frequencies drive the coordinates out of the lattice in
  // different ways.
  const Case cases[] = {
      {0, 3.0, 2008, 4.0},          {665, 2.0, 2008, 4.0},        {665, 2.0, 2010, 4.0},
      {-7, 1.0, 2008, 0.37},        {12345, 2.5, 2010, 4.0},      {3, 5.75, 4242, -3.0},
      {9, 16.0, 2008, 4.0},         {9, 17.0, 2010, 1e6},         {1, 0.3, 2008, 4.0},
      {1, std::nan(""), 2008, 4.0}, {2, 8.0, 2008, std::nan("")}, {2, 1.0, 2010, inf},
  };
  long mismatches = 0;
  long samples = 0;
  for (const Case& c : cases) {
    VhNode* n = MakeNoise(c.seed, c.octaves, c.type, c.frequency);
    // Built once per case, because the table depends on the seed alone.
    const reference::Noise plain(c.seed);
    for (double x : coordinates) {
      for (double y : coordinates) {
        for (double z : {0.0, 0.37, -1.5}) {
          VhChannelData cd = vh::Host::channelData(x, y, z);
          const VhVector got = host.sample(n, cd);
          const double want = plain.Grey(c.type, c.octaves, c.frequency, x, y, z);
          ++samples;
          for (double channel : {got.x, got.y, got.z}) {
            // Comparing bits is stricter than ==, which would take 0.0 and -0.0 as equal.
            if (std::bit_cast<uint64_t>(channel) != std::bit_cast<uint64_t>(want)) {
              // Every mismatch is counted but only the first five are printed, so a broken build
              // does not flood the log.
              if (++mismatches <= 5) {
                ADD_FAILURE() << "seed " << c.seed << " octaves " << c.octaves << " type " << c.type
                              << " at (" << x << ", " << y << ", " << z << "): " << channel
                              << " instead of " << want;
              }
              // Leaves the channel loop, so a sample counts once even if all three channels are
              // wrong.
              break;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << samples << " samples";
}

TEST_F(Noise, FractionalOctavesBlendBetweenWholeCounts) {
  VhNode* two = MakeNoise(665, 2.0);
  // The third octave has amplitude 0.25 and is weighted by the fraction 0.0001, so it adds a share
  // of only 0.000025 to the 1.5 of the first two.
  VhNode* twoAndABit = MakeNoise(665, 2.0001);
  VhNode* three = MakeNoise(665, 3.0);
  double nearTwo = 0.0;
  double toThree = 0.0;
  for (int i = 0; i < 100; ++i) {
    const double u = 0.01 * i + 0.003;
    // The largest difference over the row is kept: it must be tiny next to a whole count, yet
    // clearly visible one full octave further on.
    nearTwo = std::max(nearTwo, std::fabs(Grey(two, u, 0.4) - Grey(twoAndABit, u, 0.4)));
    toThree = std::max(toThree, std::fabs(Grey(two, u, 0.4) - Grey(three, u, 0.4)));
  }
  EXPECT_LT(nearTwo, 1e-3);
  EXPECT_GT(toThree, 1e-2);
}

// With the plug-in's render values the unit square shows a handful of
// features: count the sign changes of (grey - 0.5) along rows.
TEST_F(Noise, TheUnitSquareShowsSeveralFeaturesAcross) {
  VhNode* n = MakeNoise(665, 2.0);
  int crossings = 0;
  const int rows = 20;
  for (int r = 0; r < rows; ++r) {
    // Samples the middle of each row, from 0.025 to 0.975, and so stays off the square's edges.
    const double v = (r + 0.5) / rows;
    double previous = Grey(n, 0.0, v) - 0.5;
    for (int i = 1; i <= 400; ++i) {
      const double g = Grey(n, i / 400.0, v) - 0.5;
      // A value of exactly 0.5 counts as not positive, so a run of them adds at most one crossing
      // on the way in and one on the way out.
      crossings += (g > 0) != (previous > 0) ? 1 : 0;
      previous = g;
    }
  }
  const double perRow = static_cast<double>(crossings) / rows;
  // As an average over 20 rows, the bounds allow 60 to 280 crossings in total.
  EXPECT_GE(perRow, 3.0);
  EXPECT_LE(perRow, 14.0);
}

TEST_F(Noise, ManyThreadsSeeTheSameValues) {
  // Prepared once, before any thread starts; the threads only sample it.
  VhNode* n = MakeNoise(665, 4.5);
  std::vector<double> expected;
  for (int i = 0; i < 2000; ++i) {
    expected.push_back(Grey(n, i * 0.0005, i * 0.0003));
  }
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    // k is captured by value because the loop goes on changing it. Each thread writes only its own
    // slot of mismatches, so the counts need no lock, and they are read after the joins.
    threads.emplace_back([&, k] {
      for (int i = 0; i < 2000; ++i) {
        VhChannelData cd = vh::Host::channelData(i * 0.0005, i * 0.0003);
        VhVector c{};
        // Calls the function table directly, with channel data and colour local to the thread.
        host.tables().shader->sample(n, &cd, &c);
        mismatches[static_cast<size_t>(k)] += c.x != expected[static_cast<size_t>(i)] ? 1 : 0;
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  for (int m : mismatches) {
    EXPECT_EQ(m, 0);
  }
}

TEST_F(Noise, PreparationsAreCountedAndAllocationsBalance) {
  // The counters are compared as differences, so the test does not depend on where they start.
  const auto before = host.counters();
  VhNode* n = host.tables().node->allocShader(vh::kTypeNoiseShader);
  host.tables().shader->initRender(n, nullptr);
  host.tables().shader->initRender(n, nullptr);
  host.tables().shader->freeRender(n);
  // The call counts live in the node, so they have to be read before it is freed.
  EXPECT_EQ(n->initRenderCalls, 2);
  EXPECT_EQ(n->freeRenderCalls, 1);
  host.tables().node->free(n);
  const auto after = host.counters();
  EXPECT_EQ(after.noiseAllocated - before.noiseAllocated, 1);
  EXPECT_EQ(after.noiseFreed - before.noiseFreed, 1);
  EXPECT_EQ(after.liveNodes, before.liveNodes);
}

}  // namespace
