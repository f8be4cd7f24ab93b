// vapora-host scene: writes a scene file (the default scene, or a scene read
// back with overrides applied) with every parameter the nodes hold. --from
// takes the scene an image of the command recorded.
#include <cstdio>
#include <memory>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/output_target.h"
#include "platform/message_text.h"

namespace vh::command {

void AddSceneCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(
      line, global, "scene", "write the default scene (or SCENE with overrides) to a scene file");
  // The three are shared because parsing and running both come after this function returns; the
  // callback's copies keep them alive.
  auto options = std::make_shared<NodeOptions>();
  auto output = std::make_shared<OutputOptions>();
  auto image = std::make_shared<std::string>();
  AddNodeOptions(command, *options);
  command
      .option("--from", *image,
              "the scene a PNG or OpenEXR image of vapora-host recorded (render, sweep)")
      .valueName("IMAGE");
  AddOutputOptions(command, *output, OutputKind::Scene,
                   "the scene file to write; - for standard output")
      .required("scene needs -o FILE: the scene file to write (.json), or - for standard output");
  command.examples({"vapora-host scene -o scene.json",
                    "vapora-host scene scene.json --set VAPORA_SCALE=2 -o bigger.json",
                    "vapora-host scene --from out.png -o -   # the scene that made out.png"});
  command.runs([&global, options, output, image] {
    // The image's name takes the place of the scene's name, so opening works the same way from
    // here on. A scene given as well would be overwritten silently, hence the refusal.
    if (!image->empty()) {
      if (!options->scene.empty()) {
        throw CommandError("give a scene file or --from IMAGE, not both");
      }
      options->scene = *image;
    }
    // Checked before OpenOutput, so that a refused output name ends the command before the file is
    // opened.
    CheckSceneOutput(*output);
    const auto out = OpenOutput(output->name, output->noClobber, false);
    auto session = OpenSession(global);
    // Overrides need a node to act on, so any of them goes through PrepareNode, called here for
    // its effect on the session and not for the node it returns. Without them the scene is opened
    // and saved as it is.
    if (!options->node.empty() || !options->settings.empty() || !options->gradient.empty()) {
      PrepareNode(*session, *options);
    } else {
      session->open(options->scene);
    }
    session->save(*out);
    // The line must stay out of the scene when that goes to standard output, so the stream depends
    // on the output.
    std::fprintf(ReportStream(out.get()), "wrote %s\n",
                 output->name == "-" ? "the scene to standard output"
                                     : platform::EscapedForMessage(output->name).c_str());
    return 0;
  });
}

}  // namespace vh::command
