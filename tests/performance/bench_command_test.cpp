// vapora-host bench as scripts/bench runs it: the figures it writes hang
// together, and bad input is one line and exit code 2 before any render.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;

using vapora_test::CommandResult;

class BenchCommand : public vapora_test::HostCommandTest {
 protected:
  CommandResult run(const std::string& arguments) const { return host("bench " + arguments); }
};

TEST_F(BenchCommand, WritesSamplesPerSecondAndScalingForEachSizeAndThreadCount) {
  const fs::path json = dir_ / "renders.json";
  const CommandResult r =
      run("--sizes 64,48x32 --threads 1 --threads 2 --repeat 2 --json '" + json.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("efficiency"), std::string::npos) << r.out;

  std::ifstream in(json);
  const nlohmann::json figures = nlohmann::json::parse(in);
  const nlohmann::json& renders = figures.at("renders");
  ASSERT_EQ(renders.size(), 4u);
  const int sizes[][2] = {{64, 64}, {48, 32}};
  for (std::size_t i = 0; i < renders.size(); ++i) {
    const nlohmann::json& row = renders[i];
    SCOPED_TRACE(row.dump());
    EXPECT_EQ(row.at("width"), sizes[i / 2][0]);
    EXPECT_EQ(row.at("height"), sizes[i / 2][1]);
    EXPECT_EQ(row.at("threads"), i % 2 == 0 ? 1 : 2);
    const double best = row.at("best_seconds");
    const double median = row.at("median_seconds");
    ASSERT_GT(best, 0.0);
    EXPECT_LE(best, median);
    const double samples = sizes[i / 2][0] * sizes[i / 2][1];
    EXPECT_NEAR(row.at("samples_per_second").get<double>(), samples / median,
                1e-6 * samples / median);
    // Speed-up over the one-thread row of the same size, per thread.
    const nlohmann::json& one = renders[i - i % 2];
    const double speedUp =
        row.at("samples_per_second").get<double>() / one.at("samples_per_second").get<double>();
    EXPECT_DOUBLE_EQ(row.at("speed_up").get<double>(), speedUp);
    EXPECT_DOUBLE_EQ(row.at("efficiency").get<double>(), speedUp / row.at("threads").get<int>());
  }
}

TEST_F(BenchCommand, BadInputIsOneLineAndExitCodeTwo) {
  const fs::path kept = dir_ / "kept.json";
  std::ofstream(kept) << "{}\n";
  const std::string cases[] = {
      "--sizes 0",
      "--sizes 64x",
      "--threads -1",
      "--repeat 0",
      "--channel 16",
      "--json '" + (dir_ / "missing" / "x.json").string() + "'",
      "--set NO_SUCH_PARAMETER=1 --json '" + kept.string() + "'",
  };
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    const CommandResult r = run("--sizes 8 --repeat 1 " + arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vapora-host: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // A failed run leaves an existing figures file as it was.
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{}\n");
}

}  // namespace
