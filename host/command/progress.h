// The progress bar of the commands that render, on standard error and only
// when that is a terminal (never in a log or a pipe), unless -q.
#pragma once

namespace vh::command {

bool ShowsProgress(bool quiet);

// Redraws the bar: done of total steps.
void ShowProgress(int done, int total);

}  // namespace vh::command
