// vapora-host render: renders a material channel over the UV square to a PNG
// or OpenEXR image from many threads, with the alpha channel as the image's
// alpha when the material has one.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/frame_fit.h"
#include "command/image_output.h"
#include "command/image_provenance.h"
#include "command/node_path.h"
#include "command/output_target.h"
#include "command/overrides.h"
#include "command/progress.h"
#include "command/render_job_setup.h"
#include "command/wording.h"
#include "core/node.h"
#include "imageio/image_io.h"
#include "render/render_job.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

// The image the render fills; a size the memory cannot hold is one line.
vh::img::ImageBuffer UnsetImage(vh::img::SampleType type, int width, int height, int channels) {
  try {
    return vh::img::ImageBuffer::Unset(type, width, height, channels);
  } catch (const std::bad_alloc&) {
    // The order of the entries has to follow the enumerators of SampleType, because the type's
    // value is the index; a type added there needs its byte size added here.
    constexpr std::size_t kBytes[] = {8, 4, 2, 1, 2};  // by SampleType
    // Casting the width first makes the whole product a double, so a huge size cannot overflow int
    // while the message is built. For example, 4096x4096 with 4 channels of 4 bytes is 268435456
    // bytes, divided by 1048576 gives 256 MiB.
    const double mib = static_cast<double>(width) * height * channels *
                       static_cast<double>(kBytes[static_cast<int>(type)]) / (1 << 20);
    throw CommandError("out of memory for an image of " + std::to_string(width) + "x" +
                       std::to_string(height) + " (" + std::to_string(std::llround(mib)) + " MiB)");
  }
}

// Filled by the command line parser through the bindings made in AddRenderCommand, then read by
// RunRender. The initial values are what holds when an option is not given.
struct RenderOptions {
  NodeOptions node;
  OutputOptions output;
  // Kept as text so that RunRender can quote it back when it does not parse.
  std::string size = "512";
  int threads = 0;
  int channel = 0;
  ImageOutputOptions image;
  bool quiet = false;
  bool verbose = false;
  bool timings = false;
  bool frameAspect = false;
};

// Measured on the steady clock, so a change of the system time during a render cannot distort the
// phases.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs in a fixed order: check the options, open the output, load the scene, render into memory,
// encode, report. Failures leave as exceptions, so 0 is returned only once the image has been
// written.
int RunRender(const GlobalOptions& global, const RenderOptions& options) {
  // Taken before anything else, so that the start-up time also covers the option checks, opening
  // the output and loading the scene.
  const auto started = std::chrono::steady_clock::now();
  const bool quiet = CommandQuiet(global, options.quiet);
  PhaseProgress progress(quiet, options.verbose || global.verbose);
  std::string error;
  auto size = vh::cli::ParseImageSize(options.size, error);
  if (!size) {
    throw CommandError("--size " + options.size + ": " + error);
  }
  const int threads = CommandThreads(global, options.threads);
  // The check is on the result of CommandThreads, so it holds whether the count came from the
  // global options or from this command's own.
  if (threads < 0 || threads > 1024) {
    throw CommandError("--threads must be 0 (every core) to 1024");
  }
  if (options.channel < 0 || options.channel > 15) {
    throw CommandError("--channel must be 0 to 15");
  }
  // 0 (every core) is counted where the threads start.
  const vh::img::WriteOptions write = MakeWriteOptions(options.image, threads);
  // Planned before the output is opened; the plan supplies both the sample type the render fills
  // (storage) and the file format the encoder writes (format).
  const ImagePlan plan = PlanImageOutput(options.output, write, &options.image);
  // Before the work: a file that cannot be written fails now, not after it.
  const auto out = OpenOutput(options.output.name, options.output.noClobber, true);

  auto session = OpenSession(global);
  vh::render::RenderJob job = MaterialChannelJob(*session, options.node, options.channel);
  job.width = size->width;
  job.height = size->height;
  job.threads = threads;
  std::vector<std::string> channel;
  // Only a channel other than the default goes into the recorded words: channel 7 adds "--channel"
  // and "7", channel 0 adds nothing.
  if (options.channel != 0) {
    channel = {"--channel", std::to_string(options.channel)};
  }
  if (options.frameAspect) {
    VhNode* node = FindNode(*session, options.node.node);
    // The type is checked before Offset U is read, since kOffsetUId only has its meaning on a
    // Vapora node.
    if (node->type != kVaporaType) {
      throw CommandError("--frame-aspect applies to Vapora nodes only");
    }
    // Every --set is checked before the fit changes the node, so that a setting and the fit do not
    // both decide the same parameter.
    for (const std::string& setting : options.node.settings) {
      RefuseAspectSetTwice(SettingParameter(*session, setting), "--set " + setting);
    }
    // The fit starts from the Offset U the node holds at this moment and puts the frame's shift on
    // it, so it must run once only; a second call would start from the shifted value.
    FitNodeToFrame(node, node->data.getFloat(kOffsetUId), job.width, job.height);
    channel.push_back("--frame-aspect");
  }
  // Taken after the fit, when the session stands as it will be rendered. The records wait here
  // until the encoder gets them.
  std::vector<vh::img::ImageRecord> records =
      ImageRecords(*session, OverrideWords(options.node, channel));
  const double startUp = SecondsSince(started);

  vh::render::RenderObserver observer;
  // The callbacks hold progress by reference; it is declared at the top of the function and so
  // outlives the render that calls them.
  observer.samplingBegins = [&progress] { progress.begin("sampling"); };
  // Only a display polls: the polling would cost the render its interval.
  if (progress.shown()) {
    observer.progress = [&progress](int done, int total) {
      // The cast keeps the fraction: 3 of 4 gives 0.75, where integer division would give 0 until
      // the end.
      progress.update(static_cast<double>(done) / total);
    };
  }
  const auto allocating = std::chrono::steady_clock::now();
  // The render goes straight into the file's sample type; its pages are
  // first touched by the workers that fill them.
  vh::img::ImageBuffer image =
      UnsetImage(plan.storage, job.width, job.height, job.hasAlpha ? 4 : 3);
  // Timed apart from the render and added to its own preparation time in the --timings line.
  const double allocation = SecondsSince(allocating);
  ImageSink sink(image);
  vh::render::RenderStats stats;
  // Fills image through the sink, and stats with the thread count and times that the encoder and
  // the reports below use.
  vh::render::Render(*session->host().tables().shader, job, sink, &stats, &observer);

  const auto writing = std::chrono::steady_clock::now();
  progress.begin("writing");
  // The encoders run on as many threads as the render did.
  vh::img::WriteOptions encoding = write;
  // The count the render really used replaces the requested one, which may still be 0 for every
  // core.
  encoding.threads = stats.threads;
  encoding.records = std::move(records);
  if (progress.shown()) {
    encoding.progress = [&progress](double done) { progress.update(done); };
  }
  // An empty string means success; otherwise the text is the message, and OutputError gives it the
  // exit code for outputs.
  const std::string failure = vh::img::WriteImage(*out, plan.format, image, encoding);
  if (!failure.empty()) {
    throw OutputError(failure);
  }
  const double written = SecondsSince(writing);
  // Ends the last phase before the report reads the total and the list of phases.
  progress.end();
  // Chosen from the opened output, because with -o - the image itself goes to standard output and
  // text there would corrupt it.
  std::FILE* report = ReportStream(out.get());
  if (!quiet) {
    std::fprintf(report, "%s: %dx%d%s, %s, %.3f s (%s), %.0f samples/s\n",
                 OutputName(options.output.name).c_str(), job.width, job.height,
                 job.hasAlpha ? " with alpha" : "", Counted(stats.threads, "thread").c_str(),
                 progress.totalSeconds(), progress.phaseList().c_str(), stats.samplesPerSecond);
  }
  // Stands outside the quiet test on purpose, as the option's help promises. The allocation counts
  // as before sampling: 0.002 s for it and 0.003 s in the renderer print as 0.005 s.
  if (options.timings) {
    std::fprintf(report,
                 "timings: start-up %.6f s, before sampling %.6f s, sampling %.6f s, after "
                 "sampling %.6f s, writing %.6f s\n",
                 startUp, allocation + stats.beforeSeconds, stats.seconds, stats.afterSeconds,
                 written);
  }
  return 0;
}

}  // namespace

void AddRenderCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command =
      AddSubcommand(line, global, "render",
                    "render a material channel over the UV square to a PNG or OpenEXR image");
  // Shared because the parser writes into these fields after this function has returned; the copy
  // of the pointer in the run callback keeps them alive until then. The global options are held by
  // reference and must outlive the command.
  auto options = std::make_shared<RenderOptions>();
  AddNodeOptions(command, options->node);
  AddOutputOptions(command, options->output, OutputKind::Image,
                   "image file: .png or .exr; - for standard output")
      .required("render needs -o FILE: an image file (.png or .exr), or - for standard output");
  command.option("--size", options->size, "W or WxH (default 512)").valueName("SIZE");
  AddThreadsOption(command, options->threads);
  AddChannelOption(command, options->channel);
  AddImageOutputOptions(command, options->image);
  AddQuietFlag(command, options->quiet);
  AddVerboseFlag(command, options->verbose);
  command.flag("--frame-aspect", options->frameAspect, kFrameAspectHelp);
  command.flag("--timings", options->timings,
               "also print the phases' times to the microsecond in one line, -q or not: start-up, "
               "before sampling, sampling, after sampling, writing");
  command.examples(
      {"vapora-host render -o out.png --size 1920x1080 --frame-aspect   # round on 16:9",
       "vapora-host render scene.json --set VAPORA_SCALE=2 -o out.exr",
       "vapora-host render -o - | display -"});
  command.runs([&global, options] { return RunRender(global, *options); });
}

}  // namespace vh::command
