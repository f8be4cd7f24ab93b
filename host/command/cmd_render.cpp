// vapora-host render: renders a material channel over the UV square to a PNG
// or OpenEXR image from many threads, with the alpha channel as the image's
// alpha when the material has one.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/image_output.h"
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
  ImageOutputOptions image;
  bool quiet = false;
  bool timings = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
  const auto started = std::chrono::steady_clock::now();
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
  const vh::img::WriteOptions write = MakeWriteOptions(options.image, options.threads);
  const vh::img::SampleType storage = OutputStorage(options.output, write);

  auto session = OpenSession(global);
  vh::render::RenderJob job = MaterialChannelJob(*session, options.node, options.channel);
  job.width = size->width;
  job.height = size->height;
  job.threads = options.threads;
  const double startUp = SecondsSince(started);

  vh::render::RenderObserver observer;
  if (!options.quiet && platform::IsTerminal(stderr)) {
    observer.progress = ShowProgress;
  }
  const auto allocating = std::chrono::steady_clock::now();
  // The render goes straight into the file's sample type; its pages are
  // first touched by the workers that fill them.
  vh::img::ImageBuffer image =
      vh::img::ImageBuffer::Unset(storage, job.width, job.height, job.hasAlpha ? 4 : 3);
  const double allocation = SecondsSince(allocating);
  ImageSink sink(image);
  vh::render::RenderStats stats;
  vh::render::Render(*session->host().tables().shader, job, sink, &stats, &observer);

  const auto writing = std::chrono::steady_clock::now();
  const std::string failure = vh::img::WriteImage(options.output, image, write);
  if (!failure.empty()) {
    throw CommandError(failure);
  }
  const double written = SecondsSince(writing);
  std::printf("%s: %dx%d%s, %d threads, %.3f s, %.0f samples/s\n", options.output.c_str(),
              job.width, job.height, job.hasAlpha ? " with alpha" : "", stats.threads,
              stats.seconds, stats.samplesPerSecond);
  if (options.timings) {
    std::printf(
        "timings: start-up %.6f s, before sampling %.6f s, sampling %.6f s, after sampling "
        "%.6f s, writing %.6f s\n",
        startUp, allocation + stats.beforeSeconds, stats.seconds, stats.afterSeconds, written);
  }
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
  AddImageOutputOptions(command, options->image);
  command.flag("-q,--quiet", options->quiet, "no progress display");
  command.flag("--timings", options->timings,
               "also print how long each phase took: start-up, before sampling, sampling, after "
               "sampling, writing");
  command.runs([&global, options] { return RunRender(global, *options); });
}

}  // namespace vh::command
