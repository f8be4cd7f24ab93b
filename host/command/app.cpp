#include <cstdio>
#include <exception>
#include <optional>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/node_path.h"
#include "command/overrides.h"

namespace vh::command {

void AddNodeOptions(Subcommand& command, NodeOptions& options, bool scenePositional) {
  if (scenePositional) {
    command.option("scene", options.scene, "scene file (default: the default scene)");
  }
  command.option("--node", options.node,
                 "the node: a scene reference, or MATERIAL/CHANNEL[/LAYER...]");
  command.option("--set", options.settings, "NAME=VALUE: override a parameter (repeatable)")
      .takeAll();
  command.option("--gradient", options.gradient,
                 "replace the gradient: knots POS:R,G,B[:INTERP] separated by spaces");
}

std::unique_ptr<Session> OpenSession(const GlobalOptions& global) {
  const std::filesystem::path plugin =
      global.plugin.empty() ? DefaultPluginPath() : std::filesystem::path(global.plugin);
  return std::make_unique<Session>(plugin);
}

VhNode* PrepareNode(Session& session, const NodeOptions& options) {
  session.open(options.scene);
  VhNode* node = FindNode(session, options.node);
  if ((!options.settings.empty() || !options.gradient.empty()) && node->type != kVaporaType) {
    throw CommandError("--set and --gradient apply to Vapora nodes only");
  }
  ApplySettings(session, node, options.settings);
  if (!options.gradient.empty()) {
    ApplyGradient(node, options.gradient);
  }
  return node;
}

int Run(int argc, char** argv) {
  CommandLine line("vapora-host: the stand-in host for the Vapora shader plug-in");
  GlobalOptions global;
  line.option("--plugin", global.plugin,
              "plug-in folder or library (default: the plug-in folder the build made)");

  AddInfoCommand(line, global);
  AddRenderCommand(line, global);
  AddSampleCommand(line, global);
  AddSceneCommand(line, global);
  AddEditorCommand(line, global);
  AddPressCommand(line, global);
  AddBenchCommand(line, global);
  AddSweepCommand(line, global);

  if (const std::optional<int> exitCode = line.parse(argc, argv)) {
    return *exitCode;
  }

  try {
    const Action action = line.action();
    return action ? action() : kUsageExitCode;
  } catch (const CommandError& error) {
    std::fprintf(stderr, "vapora-host: error: %s\n", error.what());
    return kUsageExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vapora-host: internal error: %s\n", error.what());
    return 1;
  }
}

}  // namespace vh::command
