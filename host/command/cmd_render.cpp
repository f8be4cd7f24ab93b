// vapora-host render: renders a material channel over the UV square to a PNG
// or OpenEXR image from many threads, with the alpha channel as the image's
// alpha when the material has one.
#include <cstdio>
#include <memory>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/output_target.h"
#include "command/progress.h"
#include "command/render_job_setup.h"
#include "imageio/image_io.h"
#include "platform/usable_cores.h"
#include "render/render_job.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

struct RenderOptions {
  NodeOptions node;
  OutputOptions output;
  std::string size = "512";
  int threads = 0;
  int channel = 0;
  int bits = 8;
  bool quiet = false;
};

int RunRender(const GlobalOptions& global, const RenderOptions& options) {
  std::string error;
  auto size = vh::cli::ParseImageSize(options.size, error);
  if (!size) {
    throw CommandError("--size " + options.size + ": " + error);
  }
  if (options.threads < 0 || options.threads > 1024) {
    throw CommandError("--threads must be 0 (every core) to 1024");
  }
  if (options.channel < 0 || options.channel > 15) {
    throw CommandError("--channel must be 0 to 15");
  }
  if (options.bits != 8 && options.bits != 16) {
    throw CommandError("--bits must be 8 or 16");
  }
  const img::ImageFormat format = ImageOutputFormat(options.output);
  img::WriteOptions write;
  write.pngBitsPerChannel = options.bits;
  if (const std::string reason = img::CheckWriteOptions(format, write); !reason.empty()) {
    throw CommandError("cannot write '" + options.output.name + "': " + reason);
  }
  // Before the work: a file that cannot be written fails now, not after it.
  const auto out = OpenOutput(options.output.name, options.output.noClobber, true);

  auto session = OpenSession(global);
  vh::render::RenderJob job = MaterialChannelJob(*session, options.node, options.channel);
  job.width = size->width;
  job.height = size->height;
  job.threads = options.threads > 0 ? options.threads : platform::UsableCores();

  vh::render::RenderObserver observer;
  if (ShowsProgress(options.quiet)) {
    observer.progress = ShowProgress;
  }
  vh::render::RenderStats stats;
  vh::render::Image image =
      vh::render::Render(*session->host().tables().shader, job, &stats, &observer);

  vh::img::ImageBuffer buffer;
  buffer.width = image.width;
  buffer.height = image.height;
  buffer.channels = image.channels;
  buffer.samples = std::move(image.pixels);
  const std::string failure = vh::img::WriteImage(*out, format, buffer, write);
  if (!failure.empty()) {
    throw CommandError(failure);
  }
  std::fprintf(ReportStream(out.get()), "%s: %dx%d%s, %d threads, %.3f s, %.0f samples/s\n",
               options.output.name.c_str(), job.width, job.height,
               job.hasAlpha ? " with alpha" : "", stats.threads, stats.seconds,
               stats.samplesPerSecond);
  return 0;
}

}  // namespace

void AddRenderCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command =
      AddSubcommand(line, global, "render",
                    "render a material channel over the UV square to a PNG or OpenEXR image");
  auto options = std::make_shared<RenderOptions>();
  AddNodeOptions(command, options->node);
  AddOutputOptions(command, options->output, OutputKind::Image,
                   "image file: .png or .exr; - for standard output")
      .required();
  command.option("--size", options->size, "W or WxH (default 512)").valueName("SIZE");
  AddThreadsOption(command, options->threads);
  AddChannelOption(command, options->channel);
  command.option("--bits", options->bits, "PNG bits per channel: 8 or 16").valueName("8|16");
  AddQuietFlag(command, options->quiet);
  command.examples({"vapora-host render -o out.png --size 1920x1080",
                    "vapora-host render scene.json --set VAPORA_SCALE=2 -o out.exr",
                    "vapora-host render -o - | display -"});
  command.runs([&global, options] { return RunRender(global, *options); });
}

}  // namespace vh::command
