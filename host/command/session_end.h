// How the command's session ends. The vapora-host process ends right after
// its command, so there the host's own nodes and the scene's indexes are
// left to the process's end, which takes their memory back at once: freeing
// a scene of 100,000 nodes node by node took as long as building it. A
// plug-in sees every end as before (Host::endForProcessExit). Anywhere else
// (tests, benchmarks) the session is destroyed.
#pragma once

#include <memory>

#include "command/session.h"

namespace vh::command {

struct SessionEnd {
  void operator()(Session* session) const noexcept;
};

using SessionHandle = std::unique_ptr<Session, SessionEnd>;

// From now on the first session to end is the process's last: Main's call.
void EndSessionWithTheProcess();

}  // namespace vh::command
