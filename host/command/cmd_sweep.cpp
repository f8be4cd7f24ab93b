// vapora-host sweep: not yet written.
#include "command/commands.h"

namespace vh::command {

void AddSweepCommand(CLI::App& app, const GlobalOptions& global, Actions& actions) {
  (void)app;
  (void)global;
  (void)actions;
}

}  // namespace vh::command
