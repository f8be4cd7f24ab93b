#if defined(_WIN32)

#include "platform/child_process.h"

namespace vh::platform {

// The whole-command benchmark measures the Linux and macOS builds only.
ChildRun RunChild(const std::vector<std::string>&) {
  ChildRun run;
  run.error = "running another program is not supported on this system";
  return run;
}

}  // namespace vh::platform

#endif
