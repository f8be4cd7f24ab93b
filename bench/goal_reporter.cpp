/*
 * Keeps the time of each successful benchmark under its name and, once the last one has run,
 * prints how these times compare with the goals. ReportRuns fills one map with CPU nanoseconds and
 * one with wall-clock nanoseconds as results arrive. Finalize reads them afterwards, so a case
 * that was filtered out or failed shows as not run. RunWithGoals ties both to the benchmark
 * library's start, run and shutdown.
 */
#include "goal_reporter.h"

#include <cstdio>
#include <string>

namespace bench {
namespace {

double ToNanoseconds(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kSecond:
      return value * 1e9;
    case benchmark::kMillisecond:
      return value * 1e6;
    case benchmark::kMicrosecond:
      return value * 1e3;
    default:
      return value;
  }
}

}  // namespace

void GoalReporter::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> shown;
  for (const Run& run : runs) {
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // With repetitions the median stands for them, in the table and the goals.
    if (!run.error_occurred && run.repetitions > 1 && !median) {
      continue;
    }
    shown.push_back(run);
    if (!run.error_occurred && (median || run.run_type == Run::RT_Iteration)) {
      // Goals name a case as registered, without the suffixes of its timing.
      std::string name = run.run_name.function_name;
      // Arguments and thread count go back on: EnablingInAlphaChain with argument 1000 becomes
      // EnablingInAlphaChain/1000. One thread adds nothing, so plain SharedNoise names the
      // single-thread run.
      if (!run.run_name.args.empty()) {
        name += "/" + run.run_name.args;
      }
      if (run.threads > 1) {
        name += "/threads:" + std::to_string(run.threads);
      }
      cpuNanoseconds_[name] = ToNanoseconds(run.GetAdjustedCPUTime(), run.time_unit);
      wallNanoseconds_[name] = ToNanoseconds(run.GetAdjustedRealTime(), run.time_unit);
    }
  }
  if (!shown.empty()) {
    ConsoleReporter::ReportRuns(shown);
  }
}

void GoalReporter::Finalize() {
  ConsoleReporter::Finalize();
  if (goals_.empty()) {
    return;
  }
  std::printf("\n%-64s %12s %10s  %s\n", "Goal", "measured", "limit", "result");
  for (const Goal& goal : goals_) {
    const std::map<std::string, double>& nanoseconds =
        goal.wallClock ? wallNanoseconds_ : cpuNanoseconds_;
    const auto measured = nanoseconds.find(goal.measured);
    const auto reference = nanoseconds.find(goal.reference);
    // An empty reference is not found in the map either, but that counts as missing only when the
    // goal names one.
    if (measured == nanoseconds.end() ||
        (!goal.reference.empty() && reference == nanoseconds.end())) {
      std::printf("%-64s %12s %10s  not run\n", goal.text.c_str(), "-", "-");
      continue;
    }
    const double value = measured->second;
    const bool ratio = !goal.reference.empty();
    const double figure = ratio ? value / reference->second : value;
    const char* unit = ratio ? " x" : " ns";
    char shown[32];
    char limit[32];
    std::snprintf(shown, sizeof(shown), "%.3g%s", figure, unit);
    std::snprintf(limit, sizeof(limit), "%.3g%s", goal.limit, unit);
    if (figure <= goal.limit) {
      std::printf("%-64s %12s %10s  met\n", goal.text.c_str(), shown, limit);
    } else {
      // A ratio of 1.5 against a limit of 1.2 prints as missed by 25%.
      std::printf("%-64s %12s %10s  missed by %.0f%%\n", goal.text.c_str(), shown, limit,
                  (figure / goal.limit - 1.0) * 100.0);
    }
  }
  std::fflush(stdout);
}

// Initialize takes the library's own options out of argv, so whatever is left over is refused with
// status 2. Missed goals leave the status at 0.
int RunWithGoals(int argc, char** argv, std::vector<Goal> goals) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 2;
  }
  GoalReporter reporter(std::move(goals));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
