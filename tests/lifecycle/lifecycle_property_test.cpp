// Whatever order the host drives nodes in, the scene stays sound: after
// every operation links name only live nodes and each node owns exactly the
// noise child its history gives it; with no render open, every preparation
// of a noise child has been undone; after the scene is freed, everything the
// host handed out has come back. Fixed seeds, so a failure replays.
#include <gtest/gtest.h>

#include <iostream>

#include "random_life.h"
#include "reliability/reliability_host.h"

namespace {

constexpr std::uint32_t kSequences = 400;
constexpr int kSteps = 40;

std::string Replay(std::uint32_t seed, const std::vector<std::string>& log) {
  std::string text = "seed " + std::to_string(seed) + ":";
  for (const std::string& line : log) {
    text += "\n  " + line;
  }
  return text;
}

TEST(LifecycleProperty, RandomLivesKeepTheSceneSoundAndBalanced) {
  vh::Host host;
  ASSERT_NE(reliability::LoadVapora(host), nullptr);
  const reliability::Balance before = reliability::Balance::Of(host);
  std::size_t operations = 0;
  for (std::uint32_t seed = 1; seed <= kSequences; ++seed) {
    lifecycle::RandomLife life(host, seed);
    std::string violation;
    for (int step = 0; step < kSteps && violation.empty(); ++step) {
      life.step();
      violation = life.violation();
    }
    if (violation.empty()) {
      life.closeRenders();
      violation = life.violation();
    }
    ASSERT_EQ(violation, "") << Replay(seed, life.log());
    operations += life.log().size();
    life.tearDown();
    ASSERT_EQ(reliability::Balance::Of(host), before) << Replay(seed, life.log());
  }
  std::cout << "[ lifecycle ] " << kSequences << " sequences of " << kSteps << " steps, "
            << operations << " operations run\n";
}

}  // namespace
