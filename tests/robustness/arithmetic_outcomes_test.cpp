// Unusual values and wrong-typed entries lead where the node's arithmetic
// says: not-a-number where it propagates, black where a distance that is not
// a number or lies beyond the disc cuts the profile off, and the plain
// reading rules of the container (an Int32 where a Float is expected reads
// as that number, a missing or foreign entry as 0).
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/gradient.h"
#include "robustness_fixture.h"

namespace robustness {
namespace {

using reliability::kAlpha;
using reliability::kColour;
using Limits = std::numeric_limits<double>;

constexpr double kNaN = Limits::quiet_NaN();
constexpr double kInf = Limits::infinity();
constexpr std::int32_t kBand1Enable = 1000;
constexpr std::int32_t kBand1Falloff = 1004;
constexpr std::int32_t kBand2Width = 1007;
constexpr std::int32_t kBand3Enable = 1010;
constexpr std::int32_t kScale = 1020;
constexpr std::int32_t kOffsetU = 1021;
constexpr std::int32_t kOffsetV = 1022;
constexpr std::int32_t kRotation = 1023;
constexpr std::int32_t kNoiseStrength = 5000;
constexpr std::int32_t kNoiseChildOctaves = 5001;
constexpr std::int32_t kNoiseStrengthU = 5004;
constexpr std::int32_t kAspectMode = 6002;
constexpr std::int32_t kAspect = 6003;
constexpr std::int32_t kAlphaGain = 6004;
constexpr std::int32_t kGradeOffset = 6500;
constexpr std::int32_t kGradeContrast = 6501;
constexpr std::int32_t kGradeSaturation = 6502;
constexpr std::int32_t kGradePower = 6503;
constexpr std::int32_t kGradient = 6504;
constexpr std::int32_t kGradientMode = 6505;
constexpr std::int32_t kGradientOffset = 6506;
// Looked up in the container of the render settings, unlike the ids above, which are entries of
// the node.
constexpr std::int32_t kRenderAspect = 6006;

// One change to a node's container, applied on top of what newNode has set up.
struct Entry {
  std::int32_t id;
  VhValue value;  // kind none: the entry is erased
};

Entry F(std::int32_t id, double v) {
  return {id, VhValue::Float(v)};
}
Entry I(std::int32_t id, std::int32_t v) {
  return {id, VhValue::Int32(v)};
}
Entry B(std::int32_t id, bool v) {
  return {id, VhValue::Bool(v)};
}
Entry Erased(std::int32_t id) {
  return {id, VhValue()};
}
Entry Knots(std::vector<VhGradientKnot> knots) {
  VhGradient g;
  g.knots = std::move(knots);
  return {kGradient, VhValue::Gradient(g)};
}

// The position comes first here but third in the struct, after the colour and the 1.0. The
// remaining fields are the same for each knot, so knots made this way differ only in position and
// colour.
VhGradientKnot Knot(double pos, double r, double g, double b) {
  return VhGradientKnot{{r, g, b}, 1.0, pos, 0.5, 0, 2};
}

// The default five knots, as Init writes them.
std::vector<VhGradientKnot> DefaultKnots() {
  return {Knot(0.0, 0.098, 0.0, 0.42), Knot(0.25, 0.52, 0.04, 0.47), Knot(0.5, 0.14, 0.39, 0.86),
          Knot(0.75, 0.75, 0.5, 0.55), Knot(1.0, 0.59, 0.3, 0.83)};
}

// A condition that a single sample must meet, with the words the failure message uses for it.
struct Each {
  const char* what;
  std::function<bool(const VhVector&)> holds;
};

// The comparison also accepts -0.0, but not NaN, so a sample that is not a number cannot pass as
// black.
const Each kBlack{"black", [](const VhVector& c) { return c.x == 0 && c.y == 0 && c.z == 0; }};
const Each kAllNaN{"all NaN", [](const VhVector& c) {
                     return std::isnan(c.x) && std::isnan(c.y) && std::isnan(c.z);
                   }};
const Each kAllInfinite{
    "all +inf", [](const VhVector& c) { return c.x == kInf && c.y == kInf && c.z == kInf; }};
const Each kWhite{"white", [](const VhVector& c) { return c.x == 1 && c.y == 1 && c.z == 1; }};
// For settings where the exact colour is not the point, only that neither NaN nor infinity reaches
// the result.
const Each kFinite{"finite", [](const VhVector& c) {
                     return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
                   }};
// An infinite grey has no defined hue or saturation: only its value survives.
const Each kInfiniteValueOnly{"(inf, NaN, NaN)", [](const VhVector& c) {
                                return c.x == kInf && std::isnan(c.y) && std::isnan(c.z);
                              }};
// A saturation that is not a number leaves only the value component.
const Each kOneNumberTwoNaN{"one number and two NaN", [](const VhVector& c) {
                              // Each isnan gives a bool that adds as 0 or 1, so the sum counts the
                              // NaN components wherever they are: (NaN, 0.4, NaN) gives 1 + 0 + 1
                              // = 2.
                              return std::isnan(c.x) + std::isnan(c.y) + std::isnan(c.z) == 2;
                            }};

struct EachCase {
  const char* name;
  std::vector<Entry> entries;
  std::int32_t channel;
  Each each;
};

class ArithmeticOutcomes : public RobustnessTest {
 protected:
  // Makes a new node on each call, so settings of one case do not leak into the next. Entries are
  // applied in order, and a later one for the same id wins.
  VhNode* nodeWith(const std::vector<Entry>& entries) {
    VhNode* node = newNode();
    for (const Entry& e : entries) {
      host.container(node).set(e.id, e.value);
    }
    return node;
  }
};

TEST_F(ArithmeticOutcomes, EverySampleShowsWhatTheArithmeticGives) {
  // The four power rows agree with what pow gives for a base from 0 up to but not including 1:
  // exponent 0 gives 1 (white), -inf gives +inf, +inf gives 0 (black) and NaN stays NaN. The two
  // custom aspect rows must also set the aspect mode to 1, because in the default mode the aspect
  // entry is ignored.
  const EachCase cases[] = {
      {"power NaN", {F(kGradePower, kNaN)}, kColour, kAllNaN},
      {"power 0", {F(kGradePower, 0.0)}, kColour, kWhite},
      {"power -inf", {F(kGradePower, -kInf)}, kColour, kAllInfinite},
      {"power +inf", {F(kGradePower, kInf)}, kColour, kBlack},
      {"offset NaN", {F(kGradeOffset, kNaN)}, kColour, kBlack},
      {"offset -inf", {F(kGradeOffset, -kInf)}, kColour, kBlack},
      {"offset +inf", {F(kGradeOffset, kInf)}, kColour, kInfiniteValueOnly},
      {"contrast NaN", {F(kGradeContrast, kNaN)}, kColour, kBlack},
      {"saturation NaN", {F(kGradeSaturation, kNaN)}, kColour, kOneNumberTwoNaN},
      {"scale NaN", {F(kScale, kNaN)}, kColour, kBlack},
      {"scale +inf", {F(kScale, kInf)}, kColour, kBlack},
      {"scale -inf", {F(kScale, -kInf)}, kColour, kBlack},
      {"rotation +inf", {F(kRotation, kInf)}, kColour, kBlack},
      {"rotation NaN", {F(kRotation, kNaN)}, kColour, kBlack},
      {"rotation 1e300", {F(kRotation, 1e300)}, kColour, kFinite},
      {"offset u 1e300", {F(kOffsetU, 1e300)}, kColour, kBlack},
      {"offset u NaN", {F(kOffsetU, kNaN)}, kColour, kBlack},
      {"offset v -inf", {F(kOffsetV, -kInf)}, kColour, kBlack},
      {"noise strength NaN", {F(kNoiseStrength, kNaN)}, kColour, kBlack},
      {"noise strength +inf", {F(kNoiseStrength, kInf)}, kColour, kBlack},
      {"noise strength u NaN", {F(kNoiseStrengthU, kNaN)}, kColour, kBlack},
      {"noise octaves NaN", {F(kNoiseChildOctaves, kNaN)}, kColour, kFinite},
      {"alpha gain NaN", {F(kAlphaGain, kNaN)}, kAlpha, kBlack},
      {"alpha gain 0", {F(kAlphaGain, 0.0)}, kAlpha, kBlack},
      {"custom aspect NaN", {I(kAspectMode, 1), F(kAspect, kNaN)}, kColour, kBlack},
      {"custom aspect -inf", {I(kAspectMode, 1), F(kAspect, -kInf)}, kColour, kBlack},
      {"no gradient", {Erased(kGradient)}, kColour, kBlack},
      {"no gradient, alpha", {Erased(kGradient)}, kAlpha, kBlack},
      {"a Float for the gradient", {F(kGradient, 1.0)}, kColour, kBlack},
      {"a gradient without knots", {Knots({})}, kColour, kBlack},
      {"knots at NaN positions",
       {Knots({Knot(kNaN, 1, 0, 0), Knot(0.5, 0, 1, 0), Knot(kNaN, 0, 0, 1)})},
       kColour,
       kFinite},
  };
  for (const EachCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<VhVector> seen = samples(nodeWith(c.entries), c.channel);
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // The condition has to hold for each sample, not just for some. The message gives the
      // sample's index and value, since the trace names only the case.
      EXPECT_TRUE(c.each.holds(seen[i]))
          << "sample " << i << " " << reliability::Show(seen[i]) << " is not " << c.each.what;
    }
  }
}

// Two lists of entries that must lead to the same picture, compared in one channel, which is the
// colour unless the case says otherwise.
struct SameCase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<Entry> sameAs;  // empty: the defaults
  std::int32_t channel = kColour;
};

// Settings that must render bit for bit like another one.
TEST_F(ArithmeticOutcomes, SettingsThatReadAlikeRenderAlike) {
  // Rows with an empty third field are compared with an untouched node and so lean on its
  // defaults: an Int32 1 or a true as scale matches only while the default scale renders like 1.
  // Modes outside the known range, such as -1 or INT32_MAX, must render like the default mode. A
  // Float mode is cut to an integer, so 1.7 reads as 1, but a switch is not: 0.5 is on, although
  // truncating it would give 0 and turn it off.
  const SameCase cases[] = {
      {"alpha gain NaN outside the alpha channel", {F(kAlphaGain, kNaN)}, {}},
      {"custom aspect NaN while the mode ignores it", {F(kAspect, kNaN)}, {}},
      {"aspect mode at its lowest", {I(kAspectMode, INT32_MIN)}, {}},
      {"gradient mode at its highest", {I(kGradientMode, INT32_MAX)}, {}},
      {"gradient mode -1", {I(kGradientMode, -1)}, {}},
      {"gradient offset +inf clamps", {F(kGradientOffset, kInf)}, {F(kGradientOffset, 1e300)}},
      {"gradient offset -inf clamps", {F(kGradientOffset, -kInf)}, {F(kGradientOffset, -1e300)}},
      // Not-a-number passes both clamps; the host's gradient reads it as its first knot.
      {"gradient offset NaN", {F(kGradientOffset, kNaN)}, {F(kGradientOffset, -1e300)}},
      {"an Int32 scale", {I(kScale, 1)}, {}},
      {"a Bool scale", {B(kScale, true)}, {}},
      {"a missing scale", {Erased(kScale)}, {F(kScale, 0.0)}},
      {"a gradient as band width",
       {{kBand2Width, VhValue::Gradient(VhGradient{})}},
       {F(kBand2Width, 0.0)}},
      {"a text as scale", {{kScale, VhValue::String("wide")}}, {F(kScale, 0.0)}},
      {"a text as band 3's switch", {{kBand3Enable, VhValue::String("on")}}, {}},
      {"a link as scale", {{kScale, VhValue::Link(1)}}, {F(kScale, 0.0)}},
      {"a Float gradient mode truncates", {F(kGradientMode, 1.7)}, {I(kGradientMode, 1)}},
      {"a NaN gradient mode reads 0", {F(kGradientMode, kNaN)}, {}},
      {"a huge gradient mode saturates", {F(kGradientMode, 1e300)}, {}},
      {"a Float switch that is not 0", {F(kBand1Enable, 0.5)}, {}},
      {"a NaN switch is off", {F(kBand1Enable, kNaN)}, {B(kBand1Enable, false)}},
      // Beyond band 1 its fade runs towards band 2's radius, which is not a
      // number: so is the fade, whatever band 1's falloff.
      {"a fade towards a radius that is not a number",
       {F(kBand2Width, kNaN)},
       {F(kBand2Width, kNaN), F(kBand1Falloff, 3.0)}},
      {"knots out of order",
       {Knots({DefaultKnots()[3], DefaultKnots()[0], DefaultKnots()[4], DefaultKnots()[2],
               DefaultKnots()[1]})},
       {}},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<VhVector> seen = samples(nodeWith(c.entries), c.channel);
    const std::vector<VhVector> want = samples(nodeWith(c.sameAs), c.channel);
    // Fatal, as the loop reads both lists with one index.
    ASSERT_EQ(seen.size(), want.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // Plain == would call two NaN samples different and would not tell 0.0 from -0.0. The fade
      // towards a radius that is not a number needs the first distinction to go away.
      EXPECT_TRUE(reliability::SameBits(seen[i], want[i]))
          << "sample " << i << ": " << reliability::Show(seen[i]) << " instead of "
          << reliability::Show(want[i]);
    }
  }
}

// A missing entry reads as 0, 0.0 or false wherever the node reads it: in
// the render and in the editor, in both channels, with the custom aspect in
// use so that the aspect entries count too.
TEST_F(ArithmeticOutcomes, EveryMissingEntryReadsAsZero) {
  // What one node shows in the render, in the material and in the editor, copied out so that
  // observing the second node cannot change the record of the first.
  struct Seen {
    std::vector<VhVector> colour, alpha;
    std::int32_t material2004 = -1;
    std::vector<std::pair<std::string, bool>> editor;  // label and enabling
  };
  const auto observe = [&](VhNode* node) {
    Seen seen;
    seen.colour = samples(node, kColour);
    // Read between the two renders, so it holds what the material contains after the colour render
    // and before the alpha one.
    seen.material2004 = host.container(material).getInt32(reliability::kMaterial2004);
    seen.alpha = samples(node, kAlpha);
    for (const vh::ParameterView& p : host.describe(node).parameters) {
      seen.editor.emplace_back(p.label, p.enabled);
    }
    return seen;
  };
  int checked = 0;
  // Walks the description instead of a fixed list of ids, so a parameter added there is covered
  // without a change here.
  for (const vh::res::DescParam& p :
       host.world().descriptions.at(reliability::kVaporaType).description.params) {
    VhValue zero;
    if (p.kind == vh::res::ParamKind::Float) {
      zero = VhValue::Float(0.0);
    } else if (p.kind == vh::res::ParamKind::Int32) {
      zero = VhValue::Int32(0);
    } else if (p.kind == vh::res::ParamKind::Bool) {
      zero = VhValue::Bool(false);
    } else {
      // The other kinds, such as groups, buttons and gradients, have no plain zero to compare a
      // missing entry with.
      continue;
    }
    SCOPED_TRACE(p.symbol);
    const std::vector<Entry> context = {I(kAspectMode, 1), F(kAspect, 1.7)};
    VhNode* missing = nodeWith(context);
    // The erase has to come after the context is applied. When the parameter is the aspect mode or
    // the aspect itself, the context has just set it, and the erase must win; the same holds for
    // the explicit zero below.
    host.container(missing).erase(p.id);
    const Seen got = observe(missing);
    VhNode* explicitZero = nodeWith(context);
    host.container(explicitZero).set(p.id, zero);
    const Seen want = observe(explicitZero);

    EXPECT_EQ(got.material2004, want.material2004);
    EXPECT_EQ(got.editor, want.editor);
    ASSERT_EQ(got.colour.size(), want.colour.size());
    for (std::size_t i = 0; i < got.colour.size(); ++i) {
      EXPECT_TRUE(reliability::SameBits(got.colour[i], want.colour[i])) << "colour sample " << i;
      EXPECT_TRUE(reliability::SameBits(got.alpha[i], want.alpha[i])) << "alpha sample " << i;
    }
    ++checked;
  }
  // Guards against a loop that skips everything: with an empty description the test would
  // otherwise pass without a single comparison.
  EXPECT_GT(checked, 30);
}

// The render settings decide the stretch in mode 2; what they hold is read
// by the same rules.
TEST_F(ArithmeticOutcomes, RenderSettingsAspectReadsLikeTheCustomOne) {
  // Pairs an entry of the render settings with the custom aspect that must give the same picture.
  // A missing entry is paired with 0.0 and an Int32 2 with 2.0.
  struct Case {
    const char* name;
    std::optional<VhValue> settingsAspect;  // none: no entry
    double customAspect;
  };
  const Case cases[] = {
      {"missing", std::nullopt, 0.0},
      {"NaN", VhValue::Float(kNaN), kNaN},
      {"huge", VhValue::Float(1e300), 1e300},
      {"an Int32", VhValue::Int32(2), 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are shared by all rounds of the loop. Without the erase an entry from an
    // earlier round would stay, and a case meant to have none would depend on its place in the
    // table.
    host.container(settings).erase(kRenderAspect);
    if (c.settingsAspect) {
      host.container(settings).set(kRenderAspect, *c.settingsAspect);
    }
    // Mode 2 takes the aspect from the render settings, and mode 1 below takes it from the node
    // itself. Only the source of the number differs, so equal samples show that both are read by
    // the same rules.
    const std::vector<VhVector> seen = samples(nodeWith({I(kAspectMode, 2)}), kColour);
    const std::vector<VhVector> want =
        samples(nodeWith({I(kAspectMode, 1), F(kAspect, c.customAspect)}), kColour);
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_TRUE(reliability::SameBits(seen[i], want[i])) << "sample " << i;
    }
  }
}

}  // namespace
}  // namespace robustness
