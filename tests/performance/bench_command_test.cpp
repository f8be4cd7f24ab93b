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

// Each test joins a command line as text, runs it once and checks the exit code, the two output
// streams and any JSON file it named under dir_.
class BenchCommand : public vapora_test::HostCommandTest {
 protected:
  // The arguments are appended unchanged, so a caller puts its own single quotes around a path.
  CommandResult run(const std::string& arguments) const { return host("bench " + arguments); }
};

TEST_F(BenchCommand, WritesSamplesPerSecondAndScalingForEachSizeAndThreadCount) {
  const fs::path json = dir_ / "renders.json";
  // Two sizes times two thread counts give four rows; a lone 64 means 64x64.
  const CommandResult r =
      run("--sizes 64,48x32 --threads 1 --threads 2 --repeat 2 --json '" + json.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("efficiency"), std::string::npos) << r.out;

  std::ifstream in(json);
  const nlohmann::json figures = nlohmann::json::parse(in);
  const nlohmann::json& renders = figures.at("renders");
  // Fatal, because the loop indexes sizes with i / 2 and a fifth row would read past its end.
  ASSERT_EQ(renders.size(), 4u);
  const int sizes[][2] = {{64, 64}, {48, 32}};
  // Sizes vary slowest and thread counts fastest: row 2 is 48x32 on one thread, row 3 the same
  // size on two.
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
    // One sample per pixel: 4096 for the first size, 1536 for the second. The rate is taken from
    // the median time, not the best.
    const double samples = sizes[i / 2][0] * sizes[i / 2][1];
    EXPECT_NEAR(row.at("samples_per_second").get<double>(), samples / median,
                1e-6 * samples / median);
    // Speed-up over the one-thread row of the same size, per thread.
    const nlohmann::json& one = renders[i - i % 2];
    // Rows 0 and 1 divide by row 0, rows 2 and 3 by row 2, so a one-thread row is compared with
    // itself and must give exactly 1.
    const double speedUp =
        row.at("samples_per_second").get<double>() / one.at("samples_per_second").get<double>();
    EXPECT_DOUBLE_EQ(row.at("speed_up").get<double>(), speedUp);
    // A speed-up of 1.8 on two threads is an efficiency of 0.9.
    EXPECT_DOUBLE_EQ(row.at("efficiency").get<double>(), speedUp / row.at("threads").get<int>());
  }
}

TEST_F(BenchCommand, BadInputIsOneLineAndItsExitCode) {
  const fs::path kept = dir_ / "kept.json";
  // The temporary stream closes at the end of this statement, so the text is in the file before a
  // command runs.
  std::ofstream(kept) << "{}\n";
  const struct {
    std::string arguments;
    // Cases that give only arguments expect 2; the JSON path in a folder that does not exist
    // overrides it with 4.
    int exitCode = 2;
  } cases[] = {
      {"--sizes 0"},
      {"--sizes 64x"},
      {"--threads -1"},
      {"--repeat 0"},
      {"--channel 16"},
      {"--json '" + (dir_ / "missing" / "x.json").string() + "'", 4},
      {"--set NO_SUCH_PARAMETER=1 --json '" + kept.string() + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The valid options come first and are tiny, so the appended argument is the only thing wrong.
    const CommandResult r = run("--sizes 8 --repeat 1 " + c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vapora-host: ", 0), 0u) << r.err;
    // The first newline must be the last character. Empty output would pass here, since npos
    // equals size() - 1 when the size is 0, but the prefix check above catches it.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // A failed run leaves an existing figures file as it was.
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{}\n");
}

// Every output is a whole render command of its own; the figures of each run
// add up, and the ratio is the median run's whole time over its sampling.
TEST_F(BenchCommand, CommandsTimesEachOutputAsAWholeProcess) {
  const fs::path json = dir_ / "commands.json";
  const CommandResult r =
      run("--commands --sizes 24x16 --threads 2 --repeat 3 --json '" + json.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(json);
  // Held by value, because the parsed document is a temporary that ends with this statement.
  const nlohmann::json commands = nlohmann::json::parse(in).at("commands");
  const std::vector<std::string> outputs = {"png8", "png16", "exr", "exr-piz", "exr-none"};
  ASSERT_EQ(commands.size(), outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const nlohmann::json& c = commands[i];
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(c.at("output"), outputs[i]);
    // The trailing space keeps "exr" from being found in "exr-piz" or "exr-none".
    EXPECT_NE(r.out.find(outputs[i] + " "), std::string::npos) << r.out;
    EXPECT_EQ(c.at("width"), 24);
    EXPECT_EQ(c.at("threads"), 2);
    const nlohmann::json& runs = c.at("runs");
    ASSERT_EQ(runs.size(), 3u);
    for (const nlohmann::json& one : runs) {
      const double phases = one.at("start_up_seconds").get<double>() +
                            one.at("before_sampling_seconds").get<double>() +
                            one.at("sampling_seconds").get<double>() +
                            one.at("after_sampling_seconds").get<double>() +
                            one.at("writing_seconds").get<double>();
      EXPECT_GT(one.at("sampling_seconds").get<double>(), 0.0);
      // Strictly less: the whole time also holds moments that none of the five phases covers.
      EXPECT_LT(phases, one.at("seconds").get<double>());
      EXPECT_GT(one.at("file_bytes").get<double>(), 0.0);
      EXPECT_GT(one.at("peak_kilobytes").get<double>(), 0.0);
    }
    EXPECT_LE(runs[0].at("seconds").get<double>(), runs[2].at("seconds").get<double>());
    // median_run is an index into runs, so both times of the ratio come from the same run: 0.3 s
    // in all with 0.2 s of sampling gives 1.5.
    const nlohmann::json& median = runs[c.at("median_run").get<std::size_t>()];
    EXPECT_DOUBLE_EQ(c.at("ratio").get<double>(), median.at("seconds").get<double>() /
                                                      median.at("sampling_seconds").get<double>());
  }
  // The temporary images went with the run.
  EXPECT_EQ(r.err, "");
}

}  // namespace
