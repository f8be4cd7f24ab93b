// Google Benchmark's console table, followed by a second table that sets the
// measured figures against the performance goals: a time limit for one case,
// or a limit on the ratio of two cases.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Goal {
  std::string text;
  std::string measured;   // benchmark name; NAME/threads:N for a case on N threads
  std::string reference;  // benchmark name; empty: the limit is in nanoseconds
  double limit = 0.0;
  // The wall-clock times, for cases that run on several threads.
  bool wallClock = false;
};

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  explicit GoalReporter(std::vector<Goal> goals) : goals_(std::move(goals)) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::vector<Goal> goals_;
  // Per iteration, the median when repeated.
  std::map<std::string, double> cpuNanoseconds_;
  std::map<std::string, double> wallNanoseconds_;
};

// Runs the registered cases with the goal table; the usual --benchmark_*
// options apply (--benchmark_out=FILE writes the JSON).
int RunWithGoals(int argc, char** argv, std::vector<Goal> goals);

}  // namespace bench
