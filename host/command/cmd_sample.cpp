// vapora-host sample: prepares one node, samples the given points in order
// (from the command line, then from --points) and prints each colour exactly
// (the shortest text that reads back to the same double), then releases the
// node.
#include <chrono>
#include <cstdio>
#include <memory>

#include "command/bulk_sampling.h"
#include "command/command_error.h"
#include "command/commands.h"
#include "command/point_list.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

// Holds the raw command line. The scene is not separated from the points until RunSample walks the
// arguments, which is why that function takes the options as non-const.
struct SampleOptions {
  NodeOptions node;
  std::vector<std::string> arguments;  // [SCENE] U,V[,W] ...
  // Empty means that no list was asked for, and then at least one point must stand on the command
  // line.
  std::string points;                  // a file of points; "-": standard input
  int channel = 0;
  int threads = 0;
  bool echo = false;
  bool json = false;
  bool timings = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Gathers all points first and opens the scene afterwards, so a malformed point or an unreadable
// list is reported before the session is set up.
int RunSample(const GlobalOptions& global, SampleOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<vh::cli::UvPoint> points;
  // Each argument is tried as a point. Only the first may fail, and only while no scene is set:
  // "scene.json 0.5,0.5" sets the scene and leaves one point, while "0.5,0.5 scene.json" is an
  // error at the second argument.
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
    // Order is kept and duplicates stay, since the output has one result per point in the order
    // given.
    points.push_back(*point);
  }
  if (options.channel < 0 || options.channel > 15) {
    throw CommandError("--channel must be 0 to 15");
  }
  const int threads = CommandThreads(global, options.threads);
  if (threads < 0 || threads > 1024) {
    throw CommandError("--threads must be 0 (every core) to 1024");
  }
  // Has to come after the loop, because the scene name may have been found among the arguments.
  // One stream cannot be read as both.
  if (options.points == "-" && options.node.scene == "-") {
    throw CommandError("the scene and --points cannot both come from standard input");
  }
  // The threads that read the points go on to sample them.
  platform::WorkerPool pool(threads);
  double reading = 0.0;
  // The list is read into the same vector that already holds the command line's points, so those
  // stay in front.
  if (!options.points.empty()) {
    const auto readingStarted = std::chrono::steady_clock::now();
    ReadPointList(options.points, points, PointReading{&pool});
    reading = SecondsSince(readingStarted);
  } else if (points.empty()) {
    throw CommandError("no point to sample (give U,V[,W] ... or --points FILE)");
  }

  auto session = OpenSession(global);
  BulkSampling job;
  // PrepareNode works on the session's scene, so the session has to stay open until the sampling
  // below is done.
  job.node = PrepareNode(*session, options.node);
  job.channel = options.channel;
  // With both flags given, --json wins over --echo; its samples carry the point anyway.
  job.form = options.json   ? SampleTextForm::kJson
             : options.echo ? SampleTextForm::kEcho
                            : SampleTextForm::kColours;
  // Reading the points happened within this span and is reported on its own, so it is taken out:
  // 0.50 s since the start with 0.20 s of reading leaves 0.30 s.
  const double opened = SecondsSince(started) - reading;
  // The frame of the JSON is written here and below, and SampleAndWrite writes the elements
  // between, so nothing else may go to standard output in the meantime.
  if (options.json) {
    std::fprintf(stdout, "{\"channel\": %d, \"samples\": [", options.channel);
  }
  const BulkPhases phases = SampleAndWrite(session->host(), job, points, pool, stdout);
  if (options.json) {
    // Without points the brackets close on the same line, giving "samples": []}; otherwise the
    // closing brackets get a line of their own.
    std::fputs(points.empty() ? "]}\n" : "\n]}\n", stdout);
  }
  // Goes to standard error, so that standard output holds nothing but the samples and can be piped
  // on.
  if (options.timings) {
    std::fprintf(stderr,
                 "timings: start-up %.6f s, reading points %.6f s, sampling %.6f s, writing "
                 "%.6f s (%d thread%s)\n",
                 opened + phases.starting, reading, phases.sampling, phases.writing, phases.threads,
                 phases.threads == 1 ? "" : "s");
  }
  return 0;
}

}  // namespace

void AddSampleCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(line, global, "sample",
                                     "sample a node at UV points and print the exact colours");
  // Shared between the parser's bindings and the run callback, as both are used after this
  // function returns.
  auto options = std::make_shared<SampleOptions>();
  AddNodeOptions(command, options->node, false);
  command.option("--channel", options->channel, "material channel in the texture flags (7: alpha)")
      .valueName("N");
  command
      .option("--points", options->points,
              "also sample the points of FILE, one U,V[,W] a line ('#' starts a comment); - for "
              "standard input")
      .valueName("FILE");
  AddThreadsOption(command, options->threads);
  command.flag("--echo", options->echo, "print each point (U,V,W) before its colour");
  command.flag("--json", options->json,
               "print JSON: {\"channel\": N, \"samples\": [{\"point\": [U, V, W], \"colour\": "
               "[R, G, B]}, ...]}");
  command.flag("--timings", options->timings,
               "also print how long each phase took: start-up, reading points, sampling, writing");
  // The optional scene and the points share one positional list, since they can only be told apart
  // by trying to parse them; RunSample does that.
  command.option("arguments", options->arguments, "[SCENE] U,V[,W] ...")
      .valueName("[SCENE] U,V[,W]");
  command.examples({"vapora-host sample 0.5,0.5 0.25,0.5,0 --channel 7",
                    "vapora-host sample scene.json 0.5,0.5 --set VAPORA_NOISE_STRENGTH=0",
                    "vapora-host sample scene.json --points points.txt --echo",
                    "seq 0 0.25 1 | sed 's/$/,0.5/' | vapora-host sample --points - --json"});
  // The callback hands over the shared options themselves, not a copy, so RunSample may store the
  // scene name in them.
  command.runs([&global, options] { return RunSample(global, *options); });
}

}  // namespace vh::command
