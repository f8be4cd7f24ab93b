// Every host operation that can fail, failed at every call a node's life
// makes of it: the life ends as designed for that failure (right answers,
// black where a sample must be black), logs nothing, crashes nowhere and
// gives back everything it took from the host.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

#include "life_scenario.h"
#include "reliability/reliability_host.h"

namespace {

using faults::Observation;
using faults::Phase;
using reliability::Balance;
using vh::FaultOp;

// What a failure changes, compared with the undisturbed life.
enum class Effect {
  None,
  NotCreated,        // Alloc found no memory: the host has no node
  Black,             // the node's samples are black
  NoDisplacement,    // the node renders without its noise child
  ChildOctavesKept,  // the child kept the octaves Init gave it
  No2004,            // the owning material's 2004 stays unwritten
  LabelKept,         // the k-th band value keeps its resource label
  NoDescription,     // GetDDescription fails
  EmptyAboutText,    // the box shows, without its text
  NoGradient,        // black everywhere: the copies copy the container
  AlphaCopyFails,    // the old alpha shader is gone, the channel empty
  No2008,            // the copy leaves the material's 2008 unset
  AlphaBlack,
  AlphaNoDisplacement,
  AlphaChildOctavesKept,
  CloneFails,
  CloneBlack,
  CloneNoDisplacement,
  CloneChildOctavesKept,
};

constexpr int kAny = -1;

struct Rule {
  FaultOp op;
  Phase phase;
  int first;  // call within the phase, 0-based; kAny: every call
  int last;
  Effect effect;
};

// Calls within a phase follow the order of the node's algorithms.
constexpr Rule kRules[] = {
    {FaultOp::MemoryAlloc, Phase::Create, 0, 0, Effect::NotCreated},
    {FaultOp::MemoryAlloc, Phase::Render, 0, 0, Effect::Black},  // the band table
    {FaultOp::MemoryAlloc, Phase::AlphaCopy, 0, 0, Effect::AlphaCopyFails},
    {FaultOp::MemoryAlloc, Phase::AlphaRender, 0, 0, Effect::AlphaBlack},
    {FaultOp::MemoryAlloc, Phase::Clone, 0, 0, Effect::CloneFails},
    {FaultOp::MemoryAlloc, Phase::Clone, 1, 1, Effect::CloneBlack},
    {FaultOp::NodeAlloc, Phase::Create, 0, 0, Effect::NoDisplacement},
    {FaultOp::NodeAlloc, Phase::AlphaCopy, 0, 0, Effect::AlphaNoDisplacement},
    {FaultOp::NodeAlloc, Phase::Clone, 0, 0, Effect::CloneNoDisplacement},
    {FaultOp::Clone, Phase::AlphaCopy, 0, 0, Effect::AlphaCopyFails},
    {FaultOp::GradientCreate, Phase::Create, 0, 0, Effect::NoGradient},
    // A copy's own default gradient is replaced by the copied container's.
    {FaultOp::GradientCreate, Phase::AlphaCopy, 0, 0, Effect::None},
    {FaultOp::GradientCreate, Phase::Clone, 0, 0, Effect::None},
    {FaultOp::RenderDataPrepare, Phase::Render, 0, 0, Effect::Black},
    {FaultOp::RenderDataPrepare, Phase::AlphaRender, 0, 0, Effect::AlphaBlack},
    {FaultOp::RenderDataPrepare, Phase::Clone, 0, 0, Effect::CloneBlack},
    {FaultOp::DescriptionLoad, Phase::Describe, 0, 0, Effect::NoDescription},
    {FaultOp::StringCreate, Phase::Describe, 0, 3, Effect::LabelKept},
    {FaultOp::StringCreate, Phase::About, 0, 0, Effect::EmptyAboutText},
    // Init: the gradient's setting 1002, the gradient's value, four child
    // parameters (which the host's noise shader holds by default anyway).
    {FaultOp::ValueCreate, Phase::Create, 0, 0, Effect::None},
    {FaultOp::ValueCreate, Phase::Create, 1, 1, Effect::NoGradient},
    {FaultOp::ValueCreate, Phase::Create, 2, 5, Effect::None},
    // InitRender: child 1001, 1002, 1024, then the material's 2004.
    {FaultOp::ValueCreate, Phase::Render, 0, 0, Effect::None},
    {FaultOp::ValueCreate, Phase::Render, 1, 1, Effect::ChildOctavesKept},
    {FaultOp::ValueCreate, Phase::Render, 2, 2, Effect::None},
    {FaultOp::ValueCreate, Phase::Render, 3, 3, Effect::No2004},
    // Reading the alpha layer shader's layers; a skipped layer holds no Vapora.
    {FaultOp::ValueCreate, Phase::Describe, kAny, kAny, Effect::None},
    // The copy: the layer read, the clone's Init, then 2008.
    {FaultOp::ValueCreate, Phase::AlphaCopy, 0, 6, Effect::None},
    {FaultOp::ValueCreate, Phase::AlphaCopy, 7, 7, Effect::No2008},
    // The copy's render; the material's 2004 was written by the first render.
    {FaultOp::ValueCreate, Phase::AlphaRender, 0, 0, Effect::None},
    {FaultOp::ValueCreate, Phase::AlphaRender, 1, 1, Effect::AlphaChildOctavesKept},
    {FaultOp::ValueCreate, Phase::AlphaRender, 2, 3, Effect::None},
    // The clone's Init, then its render (it has no material).
    {FaultOp::ValueCreate, Phase::Clone, 0, 6, Effect::None},
    {FaultOp::ValueCreate, Phase::Clone, 7, 7, Effect::CloneChildOctavesKept},
    {FaultOp::ValueCreate, Phase::Clone, 8, 8, Effect::None},
};

std::optional<Effect> EffectOf(FaultOp op, Phase phase, int k) {
  for (const Rule& r : kRules) {
    if (r.op == op && r.phase == phase && (r.first == kAny || (k >= r.first && k <= r.last))) {
      return r.effect;
    }
  }
  return std::nullopt;
}

class NodeLifeFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(reliability::LoadVapora(host), nullptr);
    refs.normal = faults::RenderAlone(host, reliability::kAlphaGain, 2.0);  // as configured
    refs.still = faults::RenderAlone(host, reliability::kNoiseStrength, 0.0);
    refs.octaves = faults::RenderAlone(host, reliability::kNoiseChild1002, 3.0);
    const auto& description = host.world().descriptions.at(reliability::kVaporaType).description;
    for (int k = 0; k < 4; ++k) {
      resourceLabels[k] = description.find(1001 + 5 * k)->label;
    }
  }

  Observation expected(const Observation& base, Effect effect, int k) const {
    Observation o = base;
    switch (effect) {
      case Effect::None:
        break;
      case Effect::NotCreated:
        o = Observation{};
        break;
      case Effect::Black:
        o.colour = faults::Black();
        break;
      case Effect::NoDisplacement:
        o.colour = refs.still.colour;
        break;
      case Effect::ChildOctavesKept:
        o.colour = refs.octaves.colour;
        break;
      case Effect::No2004:
        o.material2004.reset();
        break;
      case Effect::LabelKept:
        for (faults::ParameterSeen& p : o.editor) {
          if (p.id == 1001 + 5 * k) {
            p.label = resourceLabels[k];
          }
        }
        break;
      case Effect::NoDescription:
        o.described = false;
        o.descriptionFlags = 0;
        o.editor.clear();
        break;
      case Effect::EmptyAboutText:
        o.boxTexts = {""};
        break;
      case Effect::NoGradient:
        o.colour = o.alphaColour = o.cloneColour = faults::Black();
        break;
      case Effect::AlphaCopyFails:
        o.alphaShader = "empty";
        o.material2008.reset();
        o.alphaInitRender = -1;
        o.alphaColour.clear();
        break;
      case Effect::No2008:
        o.material2008.reset();
        break;
      case Effect::AlphaBlack:
        o.alphaColour = faults::Black();
        break;
      case Effect::AlphaNoDisplacement:
        o.alphaColour = refs.still.alpha;
        break;
      case Effect::AlphaChildOctavesKept:
        o.alphaColour = refs.octaves.alpha;
        break;
      case Effect::CloneFails:
        o.cloneMade = false;
        o.cloneInitRender = -1;
        o.cloneColour.clear();
        break;
      case Effect::CloneBlack:
        o.cloneColour = faults::Black();
        break;
      case Effect::CloneNoDisplacement:
        o.cloneColour = refs.still.colour;
        break;
      case Effect::CloneChildOctavesKept:
        o.cloneColour = refs.octaves.colour;
        break;
    }
    return o;
  }

  vh::Host host;
  struct {
    faults::Reference normal, still, octaves;
  } refs;
  std::string resourceLabels[4];
};

// The undisturbed life shows every effect the sweep looks for, so that no
// expectation below is met by accident.
TEST_F(NodeLifeFaults, TheUndisturbedLifeShowsWhatTheSweepChecks) {
  const Balance before = Balance::Of(host);
  const Observation base = faults::RunLife(host);
  EXPECT_EQ(Balance::Of(host), before);
  ASSERT_TRUE(base.created);
  EXPECT_EQ(base.initRender, 0);
  // A node prepared alone renders as the life's node does.
  Observation alone = base;
  alone.colour = alone.cloneColour = refs.normal.colour;
  alone.alphaColour = refs.normal.alpha;
  EXPECT_EQ(faults::Differences(base, alone), "");
  for (const Effect effect :
       {Effect::Black, Effect::NoDisplacement, Effect::ChildOctavesKept, Effect::AlphaBlack,
        Effect::AlphaNoDisplacement, Effect::AlphaChildOctavesKept, Effect::No2004,
        Effect::EmptyAboutText, Effect::No2008}) {
    EXPECT_NE(faults::Differences(expected(base, effect, 0), base), "") << static_cast<int>(effect);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_NE(faults::Differences(expected(base, Effect::LabelKept, k), base), "") << k;
  }
  EXPECT_EQ(base.material2004, 0);
  EXPECT_FALSE(base.described);  // the base class's answer
  EXPECT_EQ(base.descriptionFlags & VH_DESCFLAGS_DESC_LOADED, VH_DESCFLAGS_DESC_LOADED);
  EXPECT_EQ(base.openedFiles.size(), 1u);
  EXPECT_FALSE(base.formerAlphaAlive);
  EXPECT_EQ(base.alphaShader, "vapora");
  EXPECT_TRUE(base.cloneMade);
  EXPECT_EQ(base.logLines, 0u);
}

TEST_F(NodeLifeFaults, EveryFailingCallEndsAsDesignedAndGivesEverythingBack) {
  faults::PhaseCalls calls{};
  host.faults().reset();
  const Observation base = faults::RunLife(host, &calls);
  ASSERT_TRUE(base.created);

  int points = 0;
  std::string perOperation;
  for (int op = 0; op < vh::kFaultOpCount; ++op) {
    const auto fop = static_cast<FaultOp>(op);
    perOperation += " " + std::string(vh::FaultOpName(fop)) + " " +
                    std::to_string(calls[faults::kPhaseCount - 1][op]);
    std::int64_t start = 0;
    for (int phase = 0; phase < faults::kPhaseCount; ++phase) {
      const std::int64_t end = calls[phase][op];
      for (std::int64_t index = start + 1; index <= end; ++index) {
        const int k = static_cast<int>(index - start - 1);
        const auto p = static_cast<Phase>(phase);
        SCOPED_TRACE(std::string(vh::FaultOpName(fop)) + " call " + std::to_string(index) + " (" +
                     faults::PhaseName(p) + ", call " + std::to_string(k) + " there)");
        const std::optional<Effect> effect = EffectOf(fop, p, k);
        if (!effect) {
          ADD_FAILURE() << "a call this sweep has no expectation for";
          continue;
        }
        const Balance before = Balance::Of(host);
        host.faults().reset();
        host.faults().failOn(fop, index);
        const Observation seen = faults::RunLife(host);
        host.faults().reset();
        EXPECT_EQ(faults::Differences(expected(base, *effect, k), seen), "");
        EXPECT_EQ(Balance::Of(host), before);
        ++points;
      }
      start = end;
    }
  }
  std::cout << "[ fault sweep ] " << points << " fault points over one node's life:" << perOperation
            << "\n";
  RecordProperty("faultPoints", points);
  EXPECT_GT(points, 0);
}

// A host that runs out of something for good: every later call fails too.
// Whatever that does to the pictures, the node still answers, logs nothing
// and gives everything back.
TEST_F(NodeLifeFaults, AnOperationThatKeepsFailingStillBalances) {
  for (int op = 0; op < vh::kFaultOpCount; ++op) {
    const auto fop = static_cast<FaultOp>(op);
    SCOPED_TRACE(std::string(vh::FaultOpName(fop)));
    const Balance before = Balance::Of(host);
    host.faults().reset();
    host.faults().failOn(fop, 1, true);
    const Observation seen = faults::RunLife(host);
    host.faults().reset();
    EXPECT_EQ(Balance::Of(host), before);
    EXPECT_EQ(seen.logLines, 0u);
    for (const std::int32_t answer :
         {seen.initRender, seen.alphaInitRender, seen.cloneInitRender}) {
      EXPECT_TRUE(answer == -1 || answer == 0) << answer;
    }
  }
}

}  // namespace
