// vapora-host bench: whole renders of a material channel at several sizes and
// thread counts, each repeated, with the median run's samples per second, how
// well the render scales (speed-up over one thread, divided by the threads)
// and how much of the time its threads had a core; prints a table and, with
// --json, writes the figures. With --commands: whole render commands instead
// (whole_command_bench.h).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/output_target.h"
#include "command/progress.h"
#include "command/render_job_setup.h"
#include "command/whole_command_bench.h"
#include "platform/usable_cores.h"
#include "render/render_job.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

struct BenchOptions {
  NodeOptions node;
  std::vector<std::string> sizes;  // empty: the defaults of the mode
  std::vector<int> threads;
  int repeat = 3;
  int channel = 0;
  std::string json;
  bool noClobber = false;
  bool quiet = false;
  bool commands = false;
};

struct Row {
  vh::cli::ImageSize size;
  int threads = 0;
  double bestSeconds = 0.0;
  double medianSeconds = 0.0;
  double samplesPerSecond = 0.0;  // of the median run
  // The share of the median run's sampling phase its threads spent on a core:
  // below 1 the machine lent the cores elsewhere. Negative: not known here.
  double onCore = -1.0;
  double speedUp = 0.0;  // over one thread at the same size; 0: no such row
  double efficiency = 0.0;
};

// The thread counts to run, 0 read as every core, each count once.
std::vector<int> ThreadCounts(const std::vector<int>& requested) {
  std::vector<int> counts;
  for (int t : requested) {
    if (t < 0 || t > 1024) {
      throw CommandError("--threads must be 0 (every core) to 1024");
    }
    const int n = t == 0 ? platform::UsableCores() : t;
    if (std::find(counts.begin(), counts.end(), n) == counts.end()) {
      counts.push_back(n);
    }
  }
  return counts;
}

// The CPU time of the whole process, or a negative value where the platform
// has no such clock.
double ProcessCpuSeconds() {
#if defined(CLOCK_PROCESS_CPUTIME_ID)
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
#endif
  return -1.0;
}

// Times one size and thread count; the image is dropped after each run.
Row Measure(const VhShaderOps& shaders, vh::render::RenderJob job, vh::cli::ImageSize size,
            int threads, int repeat) {
  job.width = size.width;
  job.height = size.height;
  job.threads = threads;
  const double samples = static_cast<double>(size.width) * static_cast<double>(size.height) *
                         (job.hasAlpha ? 2.0 : 1.0);
  // The workers sleep outside the sampling phase and the caller waits without
  // spinning, so the process's CPU time across the phase is the samplers'.
  double cpuAtStart = 0.0;
  double cpuSeconds = 0.0;
  vh::render::RenderObserver observer;
  observer.samplingBegins = [&] { cpuAtStart = ProcessCpuSeconds(); };
  observer.samplingEnds = [&] { cpuSeconds = ProcessCpuSeconds() - cpuAtStart; };
  struct Run {
    double seconds;
    double onCore;
  };
  std::vector<Run> runs;
  Row row;
  row.size = size;
  for (int i = 0; i < repeat; ++i) {
    vh::render::RenderStats stats;
    vh::render::Render(shaders, job, &stats, &observer);
    row.threads = stats.threads;
    const bool known = cpuAtStart >= 0.0 && stats.seconds > 0.0;
    runs.push_back({stats.seconds, known ? cpuSeconds / (stats.seconds * stats.threads) : -1.0});
  }
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  // The median stands for the size and thread count: on a shared machine the
  // best run of one thread count is luckier than that of another.
  const Run& median = runs[runs.size() / 2];
  row.bestSeconds = runs.front().seconds;
  row.medianSeconds = median.seconds;
  row.onCore = median.onCore;
  row.samplesPerSecond = median.seconds > 0.0 ? samples / median.seconds : 0.0;
  return row;
}

bool SameSize(const Row& a, const Row& b) {
  return a.size.width == b.size.width && a.size.height == b.size.height;
}

void AddScaling(std::vector<Row>& rows) {
  for (Row& row : rows) {
    const auto one = std::find_if(rows.begin(), rows.end(), [&row](const Row& r) {
      return r.threads == 1 && SameSize(r, row) && r.samplesPerSecond > 0.0;
    });
    if (one != rows.end()) {
      row.speedUp = row.samplesPerSecond / one->samplesPerSecond;
      row.efficiency = row.speedUp / row.threads;
    }
  }
}

void PrintTable(std::FILE* to, const std::vector<Row>& rows, int repeat) {
  std::fprintf(to,
               "%d usable cores; %d renders each, sampling phase only; samples/s and scaling of "
               "the median\n",
               platform::UsableCores(), repeat);
  std::fprintf(to, "%-11s %7s %9s %9s %12s %8s %10s %8s\n", "size", "threads", "best s", "median s",
               "samples/s", "speed-up", "efficiency", "on core");
  for (const Row& row : rows) {
    const std::string size = std::to_string(row.size.width) + "x" + std::to_string(row.size.height);
    std::fprintf(to, "%-11s %7d %9.4f %9.4f %12.4g", size.c_str(), row.threads, row.bestSeconds,
                 row.medianSeconds, row.samplesPerSecond);
    if (row.speedUp > 0.0) {
      std::fprintf(to, " %8.2f %10.2f", row.speedUp, row.efficiency);
    } else {
      std::fprintf(to, " %8s %10s", "-", "-");
    }
    if (row.onCore >= 0.0) {
      std::fprintf(to, " %8.2f\n", row.onCore);
    } else {
      std::fprintf(to, " %8s\n", "-");
    }
  }
  std::fflush(to);
}

void WriteJson(platform::OutputFile& out, const std::vector<Row>& rows, int repeat) {
  nlohmann::json renders = nlohmann::json::array();
  for (const Row& row : rows) {
    nlohmann::json r = {{"width", row.size.width},
                        {"height", row.size.height},
                        {"threads", row.threads},
                        {"best_seconds", row.bestSeconds},
                        {"median_seconds", row.medianSeconds},
                        {"samples_per_second", row.samplesPerSecond}};
    if (row.speedUp > 0.0) {
      r["speed_up"] = row.speedUp;
      r["efficiency"] = row.efficiency;
    }
    if (row.onCore >= 0.0) {
      r["on_core"] = row.onCore;
    }
    renders.push_back(r);
  }
  const nlohmann::json document = {
      {"usable_cores", platform::UsableCores()}, {"repeat", repeat}, {"renders", renders}};
  out.write(document.dump(2) + "\n");
  if (const std::string reason = out.commit(); !reason.empty()) {
    throw OutputError("cannot write '" + out.name() + "': " + reason);
  }
}

int RunBench(const GlobalOptions& global, const BenchOptions& options) {
  // Whole commands cost a process each, so they default to one size and count.
  const std::vector<std::string> sizeTexts =
      !options.sizes.empty() ? options.sizes
      : options.commands     ? std::vector<std::string>{"3840x2160"}
                             : std::vector<std::string>{"1024x1024", "3840x2160"};
  if (!global.threads.empty() && !options.threads.empty()) {
    throw CommandError("--threads is given before and after the command; give it once");
  }
  const std::vector<int>& given = !options.threads.empty() ? options.threads : global.threads;
  const std::vector<int> threadCounts = !given.empty()     ? given
                                        : options.commands ? std::vector<int>{8}
                                                           : std::vector<int>{1, 2, 4, 8, 0};
  std::vector<vh::cli::ImageSize> sizes;
  for (const std::string& text : sizeTexts) {
    std::string error;
    const auto size = vh::cli::ParseImageSize(text, error);
    if (!size) {
      throw CommandError("--sizes " + text + ": " + error);
    }
    sizes.push_back(*size);
  }
  const std::vector<int> threads = ThreadCounts(threadCounts);
  if (options.repeat < 1 || options.repeat > 100) {
    throw CommandError("--repeat must be 1 to 100");
  }
  if (options.channel < 0 || options.channel > 15) {
    throw CommandError("--channel must be 0 to 15");
  }

  if (options.commands) {
    WholeCommandBench bench;
    bench.sizes = sizes;
    bench.threads = threads;
    bench.repeat = options.repeat;
    bench.channel = options.channel;
    bench.json = options.json;
    bench.noClobber = options.noClobber;
    // The plug-in and scene must load here before a command is timed.
    auto session = OpenSession(global);
    MaterialChannelJob(*session, options.node, options.channel);
    return RunWholeCommandBench(global, options.node, bench);
  }

  // Before the work: a file that cannot be written fails now, not after it.
  std::unique_ptr<platform::OutputFile> out;
  if (!options.json.empty()) {
    out = OpenOutput(options.json, options.noClobber, false);
  }

  auto session = OpenSession(global);
  const vh::render::RenderJob job = MaterialChannelJob(*session, options.node, options.channel);
  const VhShaderOps& shaders = *session->host().tables().shader;
  std::vector<Row> rows;
  const bool progress = ShowsProgress(CommandQuiet(global, options.quiet));
  const int steps = static_cast<int>(sizes.size() * threads.size());
  int step = 0;
  for (const vh::cli::ImageSize& size : sizes) {
    for (int t : threads) {
      if (progress) {
        ShowProgress(step++, steps);
      }
      Row row = Measure(shaders, job, size, t, options.repeat);
      // A small image has fewer tiles than threads; the renderer then uses fewer.
      const bool seen = std::any_of(rows.begin(), rows.end(), [&row](const Row& r) {
        return r.threads == row.threads && SameSize(r, row);
      });
      if (!seen) {
        rows.push_back(row);
      }
    }
  }
  if (progress) {
    ShowProgress(steps, steps);
  }
  AddScaling(rows);
  PrintTable(ReportStream(out.get()), rows, options.repeat);
  if (out != nullptr) {
    WriteJson(*out, rows, options.repeat);
  }
  return 0;
}

}  // namespace

void AddBenchCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command =
      AddSubcommand(line, global, "bench",
                    "time whole renders at several sizes and thread counts; samples/s and scaling");
  auto options = std::make_shared<BenchOptions>();
  AddNodeOptions(command, options->node);
  command
      .option("--sizes", options->sizes,
              "W or WxH; once per size or comma-separated (default 1024x1024,3840x2160; with "
              "--commands 3840x2160)")
      .valueName("SIZE")
      .repeatable()
      .commaSeparated();
  command
      .option("--threads", options->threads,
              "thread counts; once per count or comma-separated; 0 is every core "
              "(default 1,2,4,8,0; with --commands 8)")
      .valueName("N")
      .repeatable()
      .commaSeparated();
  command.option("--repeat", options->repeat, "renders per size and thread count (default 3)")
      .valueName("N");
  AddChannelOption(command, options->channel);
  command
      .option("--json", options->json,
              "also write the figures to this JSON file (-: standard output, the table then "
              "to standard error)")
      .valueName("FILE");
  command.flag("-n,--no-clobber", options->noClobber, "never replace an existing --json file");
  command.flag("--commands", options->commands,
               "time whole render commands instead, one process each: PNG 8 and 16 bits, "
               "OpenEXR piz, zip and none, each phase beside the sampling");
  AddQuietFlag(command, options->quiet);
  command.examples({"vapora-host bench --sizes 512,1024 --threads 1,4,0",
                    "vapora-host bench scene.json --repeat 5 --json figures.json"});
  command.runs([&global, options] { return RunBench(global, *options); });
}

}  // namespace vh::command
