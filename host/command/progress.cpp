/*
 * Draws a one-line progress bar on standard error and decides whether it is shown.
 */
#include "command/progress.h"

#include <cstdio>

#include "platform/process.h"

namespace vh::command {

bool ShowsProgress(bool quiet) {
  return !quiet && platform::IsTerminal(stderr);
}

void ShowProgress(int done, int total) {
  const int width = 40;
  // 3 of 8 fills 15 of the 40 cells; a total of 0 counts as finished.
  const int filled = total > 0 ? done * width / total : width;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               width - filled, "", total > 0 ? done * 100 / total : 100);
  if (done == total) {
    std::fprintf(stderr, "\n");
  }
  std::fflush(stderr);
}

}  // namespace vh::command
