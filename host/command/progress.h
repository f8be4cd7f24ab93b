// What the commands that render show while they work: the phase running
// (start-up, sampling, writing), how far it is and an estimate of the time
// left, on standard error and only when that is a terminal (never in a log
// or a pipe), unless -q. With -v each phase also gets a line of its own as
// it ends, terminal or not. The phases' times make the summary.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vh::command {

bool ShowsProgress(bool quiet);

// Redraws a plain bar: done of total steps (bench's runs).
void ShowProgress(int done, int total);

class PhaseProgress {
 public:
  // The first phase, start-up, begins now.
  PhaseProgress(bool quiet, bool verbose);
  ~PhaseProgress();
  PhaseProgress(const PhaseProgress&) = delete;
  PhaseProgress& operator=(const PhaseProgress&) = delete;

  // Ends the running phase and starts the next one.
  void begin(const std::string& phase);
  // How far the running phase is, of 1; redrawn at most ten times a second.
  void update(double fraction);
  // Ends the running phase; the display is cleared.
  void end();

  // Whether the bar is drawn (a terminal, no -q).
  bool shown() const { return shown_; }
  // Seconds since start-up began, and of each phase that ended.
  double totalSeconds() const;
  // "start-up 0.012 s, sampling 0.301 s, writing 0.104 s"
  std::string phaseList() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Phase {
    std::string name;
    double seconds;
  };
  void draw(double fraction);

  const bool shown_;
  const bool verbose_;
  const Clock::time_point start_;
  std::string running_;
  Clock::time_point runningSince_;
  Clock::time_point lastDrawn_;
  bool drawn_ = false;
  std::vector<Phase> ended_;
};

}  // namespace vh::command
