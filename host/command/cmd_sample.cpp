// vapora-host sample: prepares one node, samples the given points in order
// and prints each colour exactly (%.17g), then releases the node.
#include <cstdio>
#include <memory>

#include "command/command_error.h"
#include "command/commands.h"
#include "core/scene_ops.h"
#include "core/shading.h"
#include "render/render_job.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

struct SampleOptions {
  NodeOptions node;
  std::vector<std::string> arguments;  // [SCENE] U,V[,W] ...
  int channel = 0;
};

int RunSample(const GlobalOptions& global, SampleOptions& options) {
  std::vector<vh::cli::UvPoint> points;
  for (std::size_t i = 0; i < options.arguments.size(); ++i) {
    std::string error;
    auto point = vh::cli::ParseUvPoint(options.arguments[i], error);
    if (!point) {
      if (i == 0 && options.node.scene.empty()) {
        options.node.scene = options.arguments[i];  // the optional scene comes first
        continue;
      }
      throw CommandError("'" + options.arguments[i] + "': " + error);
    }
    points.push_back(*point);
  }
  if (points.empty()) {
    throw CommandError("no point to sample (give U,V[,W] ...)");
  }
  if (options.channel < 0 || options.channel > 15) {
    throw CommandError("--channel must be 0 to 15");
  }

  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  Host& host = session->host();
  VhInitRenderStruct irs = DefaultInitRenderStruct(DocumentOf(node));
  irs.threadCount = 1;
  host.initRender(node, &irs);
  for (const vh::cli::UvPoint& p : points) {
    VhChannelData cd = vh::render::MakeChannelData(p.u, p.v, p.w, options.channel);
    const VhVector c = host.sample(node, cd);
    std::printf("%.17g %.17g %.17g\n", c.x, c.y, c.z);
  }
  host.freeRender(node);
  return 0;
}

}  // namespace

void AddSampleCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(line, global, "sample",
                                     "sample a node at UV points and print the exact colours");
  auto options = std::make_shared<SampleOptions>();
  AddNodeOptions(command, options->node, false);
  command.option("--channel", options->channel, "material channel in the texture flags (7: alpha)")
      .valueName("N");
  command.option("arguments", options->arguments, "[SCENE] U,V[,W] ...")
      .valueName("[SCENE] U,V[,W]")
      .required(
          "sample needs at least one point U,V[,W], after the scene file if one is given; "
          "see vapora-host sample --help");
  command.examples({"vapora-host sample 0.5,0.5 0.25,0.5,0 --channel 7",
                    "vapora-host sample scene.json 0.5,0.5 --set VAPORA_NOISE_STRENGTH=0"});
  command.runs([&global, options] { return RunSample(global, *options); });
}

}  // namespace vh::command
