// vapora-host sample: prepares one node, samples the given points in order
// (from the command line, then from --points) and prints each colour exactly
// (the shortest text that reads back to the same double), then releases the
// node.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/point_list.h"
#include "core/scene_ops.h"
#include "core/shading.h"
#include "platform/thread_start.h"
#include "platform/usable_cores.h"
#include "render/render_job.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

struct SampleOptions {
  NodeOptions node;
  std::vector<std::string> arguments;  // [SCENE] U,V[,W] ...
  std::string points;                  // a file of points; "-": standard input
  int channel = 0;
  bool echo = false;
  bool json = false;
  bool timings = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Text of numbers, each written straight into it.
class TextOut {
 public:
  explicit TextOut(std::string& out) : out_(out) {}
  void number(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    out_.append(text, ec == std::errc() ? end : text);
  }
  void jsonNumber(double value) {
    if (std::isfinite(value)) {
      number(value);
    } else {
      out_ += std::isnan(value) ? "\"nan\"" : value < 0.0 ? "\"-inf\"" : "\"inf\"";
    }
  }
  void text(std::string_view t) { out_.append(t); }
  void character(char c) { out_.push_back(c); }

 private:
  std::string& out_;
};

struct Printing {
  const std::vector<vh::cli::UvPoint>& points;
  const std::vector<VhVector>& colours;
  bool echo = false;
  bool json = false;

  void format(std::size_t first, std::size_t last, std::string& text) const {
    TextOut out(text);
    for (std::size_t i = first; i < last; ++i) {
      if (json) {
        out.text(i == 0 ? "\n  {\"point\": [" : ",\n  {\"point\": [");
        out.jsonNumber(points[i].u);
        out.text(", ");
        out.jsonNumber(points[i].v);
        out.text(", ");
        out.jsonNumber(points[i].w);
        out.text("], \"colour\": [");
        out.jsonNumber(colours[i].x);
        out.text(", ");
        out.jsonNumber(colours[i].y);
        out.text(", ");
        out.jsonNumber(colours[i].z);
        out.text("]}");
        continue;
      }
      if (echo) {
        out.number(points[i].u);
        out.character(',');
        out.number(points[i].v);
        out.character(',');
        out.number(points[i].w);
        out.character(' ');
      }
      out.number(colours[i].x);
      out.character(' ');
      out.number(colours[i].y);
      out.character(' ');
      out.number(colours[i].z);
      out.character('\n');
    }
  }
};

// The numbers' text is most of the time of a long list: it is made on every
// core, a batch of pieces at a time, and written in order.
void Print(const Printing& printing) {
  const std::size_t count = printing.points.size();
  constexpr std::size_t kPiece = 16384;
  const std::size_t pieces =
      std::min<std::size_t>(static_cast<std::size_t>(platform::UsableCores()),
                            std::max<std::size_t>((count + kPiece - 1) / kPiece, 1));
  std::vector<std::string> texts(pieces);
  for (std::size_t batch = 0; batch < count || batch == 0; batch += pieces * kPiece) {
    const auto work = [&](int k) {
      const std::size_t first = std::min(count, batch + static_cast<std::size_t>(k) * kPiece);
      const std::size_t last = std::min(count, first + kPiece);
      texts[static_cast<std::size_t>(k)].clear();
      printing.format(first, last, texts[static_cast<std::size_t>(k)]);
    };
    std::vector<std::thread> workers;
    const int started = pieces > 1 ? platform::StartThreads(workers, static_cast<int>(pieces) - 1,
                                                            [&](int k) { work(k + 1); })
                                   : 0;
    for (std::size_t k = static_cast<std::size_t>(started) + 1; k < pieces; ++k) {
      work(static_cast<int>(k));  // the pieces of threads the system would not start
    }
    work(0);
    for (std::thread& worker : workers) {
      worker.join();
    }
    for (const std::string& text : texts) {
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    if (count == 0) {
      break;
    }
  }
  if (printing.json) {
    std::fputs(count == 0 ? "]}\n" : "\n]}\n", stdout);
  }
}

int RunSample(const GlobalOptions& global, SampleOptions& options) {
  const auto started = std::chrono::steady_clock::now();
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
  if (options.channel < 0 || options.channel > 15) {
    throw CommandError("--channel must be 0 to 15");
  }
  if (options.points == "-" && options.node.scene == "-") {
    throw CommandError("the scene and --points cannot both come from standard input");
  }
  double reading = 0.0;
  if (!options.points.empty()) {
    const auto readingStarted = std::chrono::steady_clock::now();
    const std::vector<vh::cli::UvPoint> listed = ReadPointList(options.points);
    points.insert(points.end(), listed.begin(), listed.end());
    reading = SecondsSince(readingStarted);
  } else if (points.empty()) {
    throw CommandError("no point to sample (give U,V[,W] ... or --points FILE)");
  }

  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  Host& host = session->host();
  const double startUp = SecondsSince(started) - reading;
  const auto samplingStarted = std::chrono::steady_clock::now();
  VhInitRenderStruct irs = DefaultInitRenderStruct(DocumentOf(node));
  irs.threadCount = 1;
  host.initRender(node, &irs);
  std::vector<VhVector> colours(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const vh::cli::UvPoint& p = points[i];
    VhChannelData cd = vh::render::MakeChannelData(p.u, p.v, p.w, options.channel);
    colours[i] = host.sample(node, cd);
  }
  host.freeRender(node);
  const double sampling = SecondsSince(samplingStarted);

  const auto writingStarted = std::chrono::steady_clock::now();
  if (options.json) {
    std::fprintf(stdout, "{\"channel\": %d, \"samples\": [", options.channel);
  }
  Print({points, colours, options.echo, options.json});
  if (options.timings) {
    std::fprintf(stderr,
                 "timings: start-up %.6f s, reading points %.6f s, sampling %.6f s, writing "
                 "%.6f s\n",
                 startUp, reading, sampling, SecondsSince(writingStarted));
  }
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
  command
      .option("--points", options->points,
              "also sample the points of FILE, one U,V[,W] a line ('#' starts a comment); - for "
              "standard input")
      .valueName("FILE");
  command.flag("--echo", options->echo, "print each point (U,V,W) before its colour");
  command.flag("--json", options->json,
               "print JSON: {\"channel\": N, \"samples\": [{\"point\": [U, V, W], \"colour\": "
               "[R, G, B]}, ...]}");
  command.flag("--timings", options->timings,
               "also print how long each phase took: start-up, reading points, sampling, writing");
  command.option("arguments", options->arguments, "[SCENE] U,V[,W] ...")
      .valueName("[SCENE] U,V[,W]");
  command.examples({"vapora-host sample 0.5,0.5 0.25,0.5,0 --channel 7",
                    "vapora-host sample scene.json 0.5,0.5 --set VAPORA_NOISE_STRENGTH=0",
                    "vapora-host sample scene.json --points points.txt --echo",
                    "seq 0 0.25 1 | sed 's/$/,0.5/' | vapora-host sample --points - --json"});
  command.runs([&global, options] { return RunSample(global, *options); });
}

}  // namespace vh::command
