// vapora-host bench --commands: what a user waits for. Runs the whole
// `vapora-host render` command as a new process for each output (PNG 8 and
// 16 bits, OpenEXR with its default compression, with ZIP and with none),
// interleaved and repeated, and sets each whole run beside the sampling it
// contains: its phases (start-up, before sampling, sampling, after sampling,
// writing; the rest is the process's own start and exit), its peak memory
// and the size of the file it wrote, and how the ratios stand against the
// goals.
#pragma once

#include <string>
#include <vector>

#include "command/commands.h"
#include "scene/cli_values.h"

namespace vh::command {

struct WholeCommandBench {
  std::vector<vh::cli::ImageSize> sizes;
  std::vector<int> threads;
  int repeat = 3;
  int channel = 0;
  std::string json;  // empty: no figures file
  bool noClobber = false;
};

int RunWholeCommandBench(const GlobalOptions& global, const NodeOptions& node,
                         const WholeCommandBench& bench);

}  // namespace vh::command
