// vapora-host render: renders a material channel over the UV square to a PNG
// or OpenEXR image from many threads, with the alpha channel as the image's
// alpha when the material has one.
#include <cstdio>
#include <memory>
#include <thread>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/render_job_setup.h"
#include "imageio/image_io.h"
#include "platform/process.h"
#include "render/render_job.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

struct RenderOptions {
  NodeOptions node;
  std::string output;
  std::string size = "512";
  int threads = 0;
  int channel = 0;
  int bits = 8;
  bool quiet = false;
};

void ShowProgress(int done, int total) {
  const int width = 40;
  const int filled = total > 0 ? done * width / total : width;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               width - filled, "", total > 0 ? done * 100 / total : 100);
  if (done == total) {
    std::fprintf(stderr, "\n");
  }
  std::fflush(stderr);
}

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

  auto session = OpenSession(global);
  vh::render::RenderJob job = MaterialChannelJob(*session, options.node, options.channel);
  job.width = size->width;
  job.height = size->height;
  job.threads = options.threads;

  vh::render::RenderObserver observer;
  if (!options.quiet && platform::IsTerminal(stderr)) {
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
  vh::img::WriteOptions write;
  write.pngBitsPerChannel = options.bits;
  const std::string failure = vh::img::WriteImage(options.output, buffer, write);
  if (!failure.empty()) {
    throw CommandError(failure);
  }
  std::printf("%s: %dx%d%s, %d threads, %.3f s, %.0f samples/s\n", options.output.c_str(),
              job.width, job.height, job.hasAlpha ? " with alpha" : "", stats.threads,
              stats.seconds, stats.samplesPerSecond);
  return 0;
}

}  // namespace

void AddRenderCommand(CommandLine& line, const GlobalOptions& global) {
  Subcommand command = line.addSubcommand(
      "render", "render a material channel over the UV square to a PNG or OpenEXR image");
  auto options = std::make_shared<RenderOptions>();
  AddNodeOptions(command, options->node);
  command.option("-o,--output", options->output, "image file: .png or .exr").required();
  command.option("--size", options->size, "W or WxH (default 512)");
  command.option("--threads", options->threads, "render threads (default 0: every core)");
  command.option("--channel", options->channel,
                 "material channel to render (default 0, colour; 7: alpha)");
  command.option("--bits", options->bits, "PNG bits per channel: 8 or 16");
  command.flag("-q,--quiet", options->quiet, "no progress display");
  command.runs([&global, options] { return RunRender(global, *options); });
}

}  // namespace vh::command
