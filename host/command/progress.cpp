/*
 * Draws progress bars on standard error by rewriting a single terminal line, and times the phases
 * of a command. In PhaseProgress, begin first closes the phase before it, update passes on to draw
 * unless it comes too soon, and end files the elapsed time and wipes the bar. An empty running_
 * means that no phase is open: end and draw then do nothing until the next begin.
 */
#include "command/progress.h"

#include <cstdio>

#include "platform/process.h"

namespace vh::command {

namespace {

// A start-up this long is worth naming on the terminal while it ends.
constexpr double kLongStartUp = 0.5;
// kHashes must hold at least this many characters: the bar prints its first `filled` ones, and a
// shorter string would leave the closing bracket out of place.
constexpr int kBarWidth = 30;
constexpr const char* kHashes = "##############################";

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

// The test is on stderr, where the bar goes, so redirecting standard output does not hide it.
bool ShowsProgress(bool quiet) {
  return !quiet && platform::IsTerminal(stderr);
}

// Expects done between 0 and total. With 3 of 8, filled is 3 * 40 / 8 = 15 and the figure 37 %; a
// total of 0 shows a full bar rather than dividing by zero.
void ShowProgress(int done, int total) {
  const int width = 40;
  const int filled = total > 0 ? done * width / total : width;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               width - filled, "", total > 0 ? done * 100 / total : 100);
  if (done == total) {
    std::fprintf(stderr, "\n");
  }
  std::fflush(stderr);
}

PhaseProgress::PhaseProgress(bool quiet, bool verbose)
    : shown_(ShowsProgress(quiet)),
      verbose_(verbose),
      start_(Clock::now()),
      running_("start-up"),
      runningSince_(start_) {}

PhaseProgress::~PhaseProgress() {
  if (drawn_) {
    std::fprintf(stderr, "\r\033[K");  // a failed command leaves no half bar
    std::fflush(stderr);
  }
}

void PhaseProgress::begin(const std::string& phase) {
  end();
  running_ = phase;
  runningSince_ = Clock::now();
  // Forgets the last phase's redraw time, so that the 100 ms limit does not hold back this phase's
  // first update.
  lastDrawn_ = {};
  draw(0.0);
}

void PhaseProgress::update(double fraction) {
  const Clock::time_point now = Clock::now();
  if (fraction < 1.0 && now - lastDrawn_ < std::chrono::milliseconds(100)) {
    return;
  }
  lastDrawn_ = now;
  draw(fraction);
}

void PhaseProgress::draw(double fraction) {
  if (!shown_ || running_.empty()) {
    return;
  }
  const double elapsed = Seconds(Clock::now() - runningSince_);
  const int filled = fraction <= 0.0   ? 0
                     : fraction >= 1.0 ? kBarWidth
                                       : static_cast<int>(fraction * kBarWidth);
  std::string left;
  // An estimate only once there is something to go by.
  if (fraction > 0.02 && fraction < 1.0 && elapsed > 0.2) {
    char text[48];
    // Assumes a steady pace: a quarter done after 3 s gives 3 * 0.75 / 0.25 = 9.0 s left.
    std::snprintf(text, sizeof text, ", %.1f s left", elapsed * (1.0 - fraction) / fraction);
    left = text;
  }
  // The cast cuts off decimals, and 0.29 * 100 comes out just under 29 in binary; the added 1e-9
  // makes it show 29, not 28.
  std::fprintf(stderr, "\r\033[K%-9s [%.*s%*s] %3d %%%s", running_.c_str(), filled, kHashes,
               kBarWidth - filled, "", static_cast<int>(fraction * 100.0 + 1e-9), left.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void PhaseProgress::end() {
  if (running_.empty()) {
    return;
  }
  const double seconds = Seconds(Clock::now() - runningSince_);
  ended_.push_back({running_, seconds});
  // The entry just added is the only one, so the phase that ended is start-up.
  const bool longStartUp = ended_.size() == 1 && seconds >= kLongStartUp;
  if (drawn_) {
    std::fprintf(stderr, "\r\033[K");
    drawn_ = false;
  }
  if (verbose_ || (shown_ && longStartUp)) {
    std::fprintf(stderr, "%-9s %.3f s\n", running_.c_str(), seconds);
  }
  std::fflush(stderr);
  // Cleared last, as the line above still prints the name; a second end then records nothing
  // twice.
  running_.clear();
}

double PhaseProgress::totalSeconds() const {
  return Seconds(Clock::now() - start_);
}

// Holds ended phases only: call end first, or the running one is left out.
std::string PhaseProgress::phaseList() const {
  std::string list;
  for (const Phase& p : ended_) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%s %.3f s", list.empty() ? "" : ", ", p.name.c_str(),
                  p.seconds);
    list += text;
  }
  return list;
}

}  // namespace vh::command
