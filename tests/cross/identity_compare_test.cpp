// The identity check's judgement: how far apart two doubles are, and which
// cause a difference between two builds' dumps is put down to.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "identity/compare.h"
#include "identity/dump_file.h"

namespace {

using vh::identity::BitsOf;
using vh::identity::CaseValues;
using vh::identity::Cause;
using vh::identity::Compare;
using vh::identity::Dump;
using vh::identity::UlpDistance;

// Compares small hand-made dumps and checks which cause is named for a difference, then sends a
// dump through its text form and back. Doubles are kept as bit patterns, so a change of a single
// representable step is not lost. Reference gives each test a fresh dump to alter and hand to
// Compare beside an unaltered one. Stepping to the neighbouring double makes each alteration
// exactly one unit in size.
double Next(double x, double toward) {
  return std::nextafter(x, toward);
}

TEST(UlpDistance, CountsRepresentableStepsAcrossZeroAndRefusesNaN) {
  // The smallest positive double, so -tiny and tiny are two steps apart with zero between them.
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Steps are counted, not sizes: the doubles just below 1.0 lie half as far apart as those above,
  // yet each neighbour is one step away, 2 in all. The two zeros count as one point although their
  // bits differ. NaN against a number gives the largest distance, so it cannot pass for a small
  // one.
  const struct {
    double a, b;
    std::uint64_t ulps;
  } cases[] = {
      {1.0, 1.0, 0},
      {1.0, Next(1.0, 2.0), 1},
      {Next(1.0, 0.0), Next(1.0, 2.0), 2},  // across a power of two
      {-1.0, Next(-1.0, -2.0), 1},
      {0.0, -0.0, 0},
      {-tiny, tiny, 2},
      {nan, nan, 0},
      {nan, 1.0, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    EXPECT_EQ(UlpDistance(BitsOf(c.a), BitsOf(c.b)), c.ulps);
    // The distance must not depend on the order of its arguments.
    EXPECT_EQ(UlpDistance(BitsOf(c.b), BitsOf(c.a)), c.ulps);
  }
}

// One render case of 2 x 1 pixels, 3 channels, made with one rotation.
Dump Reference() {
  CaseValues c;
  c.name = "render/tiny";
  c.inputs = {{"shape.width", BitsOf(2.0)},
              {"shape.channels", BitsOf(3.0)},
              {"node0.1063482.1023", BitsOf(0.7)}};
  c.probes = {{"sin.vapora0.rotation", BitsOf(std::sin(0.7))},
              {"cos.vapora0.rotation", BitsOf(std::cos(0.7))}};
  for (int i = 0; i < 6; ++i) {
    // At i = 5 the products round to exactly 0.5 and 1.0, the literals that the comparison test
    // steps away from.
    c.values.push_back(BitsOf(0.1 * i));
    c.twins.push_back(BitsOf(0.2 * i));
  }
  return Dump{"reference", {c}};
}

// The table fixes how a cause is chosen. A changed input is named even where the twin agrees.
// Otherwise an agreeing twin leaves only pow, and a differing twin is put down to sin/cos if the
// probe differs too, or else to the build's own arithmetic. Only pow and sin/cos count as
// explained.
TEST(Compare, PutsEachDifferenceDownToTheStepThatMadeIt) {
  // What the other build got different: the output, its twin (grading power
  // 1), its own sine of the rotation, a parameter as read from the scene.
  const struct {
    const char* name;
    bool value, twin, sine, input;
    // Counts output values only: a changed output together with its twin is still 1.
    std::size_t differing;
    Cause cause;
    bool explained;
  } cases[] = {
      {"identical", false, false, false, false, 0, Cause::Pow, true},
      {"only the output: pow", true, false, false, false, 1, Cause::Pow, true},
      // The twin agrees, so the sine made no difference before pow.
      {"the output and the sine: still pow", true, false, true, false, 1, Cause::Pow, true},
      {"the twin and the sine too: sin/cos", true, true, true, false, 1, Cause::SinCos, true},
      {"the twin too, same maths: own arithmetic", true, true, false, false, 1,
       Cause::OwnArithmetic, false},
      {"a parameter read differently", true, false, false, true, 1, Cause::Inputs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dump other = Reference();
    other.build = "other";
    CaseValues& values = other.cases[0];
    if (c.value) {
      // Index 5 is the last value. A different index would need a different literal here, or the
      // change would be more than one step.
      values.values[5] = BitsOf(Next(0.5, 1.0));
    }
    if (c.twin) {
      values.twins[5] = BitsOf(Next(1.0, 2.0));
    }
    if (c.sine) {
      values.probes[0].second = BitsOf(Next(std::sin(0.7), 1.0));
    }
    if (c.input) {
      values.inputs[2].second = BitsOf(Next(0.7, 1.0));
    }
    const vh::identity::Comparison result = Compare(Reference(), other);
    EXPECT_EQ(result.compared, 6u);
    EXPECT_EQ(result.differing, c.differing);
    EXPECT_EQ(result.explained(), c.explained);
    // Reported whatever the cause is: in the third case the sine is one step off while the cause
    // is still pow.
    EXPECT_EQ(result.largestProbeUlps, c.sine ? 1u : 0u);
    // Without a difference there is no largest one, so the cause given for "identical" is only a
    // filler.
    if (c.differing > 0) {
      EXPECT_EQ(result.largestCause, c.cause);
      EXPECT_EQ(result.largestUlps, 1u);
      // With 3 channels, index 5 is pixel 5 / 3 = 1 and channel 5 % 3 = 2; a width of 2 puts that
      // pixel in row 0.
      EXPECT_EQ(result.largestWhere, "render/tiny pixel (1, 0) channel 2");
    }
  }
}

TEST(Compare, AMissingOrResizedCaseIsNeverExplained) {
  Dump missing = Reference();
  // Cases are paired by name, so the reference case now has no partner.
  missing.cases[0].name = "render/other";
  Dump resized = Reference();
  // Values and twins are shortened together, so they still match each other and only the
  // comparison with the reference can tell.
  resized.cases[0].values.pop_back();
  resized.cases[0].twins.pop_back();
  for (const Dump& other : {missing, resized}) {
    const vh::identity::Comparison result = Compare(Reference(), other);
    EXPECT_FALSE(result.explained());
    EXPECT_FALSE(result.problems.empty());
  }
}

TEST(DumpFile, ReadsBackWhatItWroteAndNamesTheLineOfADamagedOne) {
  std::stringstream text;
  WriteDump(text, Reference());
  std::string error;
  const auto read = vh::identity::ReadDump(text, "dump", error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->build, "reference");
  ASSERT_EQ(read->cases.size(), 1u);
  // Bit patterns are compared, so the text form may not round anything.
  EXPECT_EQ(read->cases[0].inputs, Reference().cases[0].inputs);
  EXPECT_EQ(read->cases[0].probes, Reference().cases[0].probes);
  EXPECT_EQ(read->cases[0].values, Reference().cases[0].values);
  EXPECT_EQ(read->cases[0].twins, Reference().cases[0].twins);

  // Lines count from 1. A case without an end is reported at the last line read, and a value with
  // too few digits is refused, not padded.
  const struct {
    const char* text;
    const char* error;
  } damaged[] = {
      {"", "dump:1: empty file"},
      {"vapora-identity 2 x\n", "dump:1: dump version 2, expected 1"},
      {"vapora-identity 1 x\ncase a\nvalue 3ff0 0\nend\n", "dump:3: bad value line"},
      {"vapora-identity 1 x\ncase a\n", "dump:2: case 'a' has no end"},
      {"vapora-identity 1 x\nvalue 3ff0000000000000 3ff0000000000000\n",
       "dump:2: 'value' outside a case"},
  };
  for (const auto& d : damaged) {
    std::istringstream in(d.text);
    EXPECT_FALSE(vh::identity::ReadDump(in, "dump", error));
    // The same string is used for all rows, so this also shows that each failure replaces the
    // previous message.
    EXPECT_EQ(error, d.error);
  }
}

}  // namespace
