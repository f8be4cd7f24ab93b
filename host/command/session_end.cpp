#include "command/session_end.h"

namespace vh::command {
namespace {

bool g_endsWithTheProcess = false;
// Still reachable, so that a leak checker does not count what is left to the
// process's end as lost.
Session* g_leftToTheProcess = nullptr;

}  // namespace

void SessionEnd::operator()(Session* session) const noexcept {
  if (g_endsWithTheProcess && g_leftToTheProcess == nullptr) {
    session->host().endForProcessExit();
    g_leftToTheProcess = session;
    return;
  }
  delete session;
}

void EndSessionWithTheProcess() {
  g_endsWithTheProcess = true;
}

}  // namespace vh::command
