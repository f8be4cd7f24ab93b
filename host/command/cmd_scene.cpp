// vapora-host scene: writes a scene file (the default scene, or a scene read
// back with overrides applied) with every parameter the nodes hold.
#include <cstdio>
#include <memory>

#include "command/commands.h"

namespace vh::command {

void AddSceneCommand(CommandLine& line, const GlobalOptions& global) {
  Subcommand command = line.addSubcommand(
      "scene", "write the default scene (or SCENE with overrides) to a scene file");
  auto options = std::make_shared<NodeOptions>();
  auto output = std::make_shared<std::string>();
  AddNodeOptions(command, *options);
  command.option("-o,--output", *output, "the scene file to write").required();
  command.runs([&global, options, output] {
    auto session = OpenSession(global);
    if (!options->node.empty() || !options->settings.empty() || !options->gradient.empty()) {
      PrepareNode(*session, *options);
    } else {
      session->open(options->scene);
    }
    session->save(*output);
    std::printf("wrote %s\n", output->c_str());
    return 0;
  });
}

}  // namespace vh::command
