#include <cstdio>
#include <exception>
#include <map>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/node_path.h"
#include "command/overrides.h"

namespace vh::command {

void AddNodeOptions(CLI::App& command, NodeOptions& options, bool scenePositional) {
  if (scenePositional) {
    command.add_option("scene", options.scene, "scene file (default: the default scene)");
  }
  command.add_option("--node", options.node,
                     "the node: a scene reference, or MATERIAL/CHANNEL[/LAYER...]");
  command.add_option("--set", options.settings, "NAME=VALUE: override a parameter (repeatable)")
      ->take_all();
  command.add_option("--gradient", options.gradient,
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
  CLI::App app{"vapora-host: the stand-in host for the Vapora shader plug-in"};
  app.require_subcommand(1);
  GlobalOptions global;
  app.add_option("--plugin", global.plugin,
                 "plug-in folder or library (default: the plug-in folder the build made)");

  Actions actions;
  AddInfoCommand(app, global, actions);
  AddRenderCommand(app, global, actions);
  AddSampleCommand(app, global, actions);
  AddSceneCommand(app, global, actions);
  AddEditorCommand(app, global, actions);
  AddPressCommand(app, global, actions);
  AddBenchCommand(app, global, actions);
  AddSweepCommand(app, global, actions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "vapora-host: %s\n", error.what());
    return kUsageExitCode;
  }

  try {
    for (CLI::App* sub : app.get_subcommands()) {
      return actions.at(sub)();
    }
    return kUsageExitCode;
  } catch (const CommandError& error) {
    std::fprintf(stderr, "vapora-host: error: %s\n", error.what());
    return kUsageExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vapora-host: internal error: %s\n", error.what());
    return 1;
  }
}

}  // namespace vh::command
