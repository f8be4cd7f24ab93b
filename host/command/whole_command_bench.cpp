/*
 * Starts this same executable as a child process for every row in every round, and reads the
 * phases from the timings line the child prints. A row stands for one size, thread count and
 * output; its runs are collected first, then sorted by whole time, and only then are its median
 * and ratios meaningful, so the table and the JSON figures come last. The images go to a temporary
 * folder that lives as long as the bench. A child that fails ends the whole bench with an
 * exception, before any table is printed.
 */
#include "command/whole_command_bench.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "command/command_error.h"
#include "command/output_target.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "platform/temporary_files.h"

namespace vh::command {
namespace {

namespace fs = std::filesystem;

// One kind of image to measure: the file extension and the extra arguments the render command gets
// for it.
struct Output {
  const char* name;
  const char* extension;
  std::vector<std::string> options;
  double goal;  // the largest whole / sampling ratio; 0: none set
};

// The list is static because rows keep pointers to its elements until the figures are written.
const std::vector<Output>& Outputs() {
  static const std::vector<Output> outputs = {
      {"png8", ".png", {}, 1.5},
      {"png16", ".png", {"--bits", "16"}, 0.0},
      {"exr", ".exr", {}, 2.5},
      {"exr-piz", ".exr", {"--exr-compression", "piz"}, 0.0},
      {"exr-none", ".exr", {"--exr-compression", "none"}, 2.0},
  };
  return outputs;
}

// The serial stretches around the sampling, as a share of it, at most.
constexpr double kSerialGoal = 0.10;

// Seconds, as the child reports them about itself.
struct Phases {
  double startUp = 0.0;
  double before = 0.0;
  double sampling = 0.0;
  double after = 0.0;
  double writing = 0.0;
};

// One finished child. seconds comes from RunChild and not from the child's own report, so it also
// holds time that no phase covers. A negative peakKilobytes means the peak is not known.
struct CommandRun {
  double seconds = 0.0;
  Phases phases;
  long peakKilobytes = -1;
  std::uintmax_t fileBytes = 0;
};

struct Row {
  vh::cli::ImageSize size;
  int threads = 0;
  const Output* output = nullptr;
  std::vector<CommandRun> runs;
  // Needs at least one run, and runs sorted by seconds. For an even count it takes the upper of
  // the middle two: with 4 runs, index 2, the third fastest.
  const CommandRun& median() const { return runs[runs.size() / 2]; }
  // Whole time over sampling time of the median run: 1.8 s around 1.2 s of sampling gives 1.5.
  // Without any sampling time it is 0 instead of a division by zero.
  double ratio() const {
    return median().phases.sampling > 0.0 ? median().seconds / median().phases.sampling : 0.0;
  }
  // Only the stretches directly before and after sampling count here; start-up and writing are
  // left out. 0.02 s and 0.04 s around 1.2 s give 0.05.
  double serial() const {
    const Phases& p = median().phases;
    return p.sampling > 0.0 ? (p.before + p.after) / p.sampling : 0.0;
  }
};

// True only if all five numbers were read. The wording must match the line that the render command
// prints for --timings, so a change there needs the same change here. After a false return some
// phases may already be filled in.
bool ParsePhases(const std::string& text, Phases& phases) {
  const std::size_t at = text.find("timings: ");
  return at != std::string::npos &&
         std::sscanf(text.c_str() + at,
                     "timings: start-up %lf s, before sampling %lf s, sampling %lf s, after "
                     "sampling %lf s, writing %lf s",
                     &phases.startUp, &phases.before, &phases.sampling, &phases.after,
                     &phases.writing) == 5;
}

// The child's command line, one string per argument. Global options stand before the word render
// and the node's options after it. Settings that are empty here are left out, not passed as empty
// arguments.
std::vector<std::string> RenderArguments(const GlobalOptions& global, const NodeOptions& node,
                                         int channel, vh::cli::ImageSize size, int threads,
                                         const Output& output, const fs::path& file) {
  std::vector<std::string> args = {platform::ExecutablePath().string()};
  if (!global.plugin.empty()) {
    args.insert(args.end(), {"--plugin", global.plugin});
  }
  args.insert(args.end(), {"--language", global.language});  // its labels name parameters too
  args.push_back("render");
  if (!node.scene.empty()) {
    args.push_back(node.scene);
  }
  if (!node.node.empty()) {
    args.insert(args.end(), {"--node", node.node});
  }
  for (const std::string& setting : node.settings) {
    args.insert(args.end(), {"--set", setting});
  }
  if (!node.gradient.empty()) {
    args.insert(args.end(), {"--gradient", node.gradient});
  }
  args.insert(args.end(), {"--channel", std::to_string(channel), "--size",
                           std::to_string(size.width) + "x" + std::to_string(size.height),
                           "--threads", std::to_string(threads), "-q", "--timings"});
  // The output's own options, such as --bits 16; empty for those measured with the command's
  // defaults.
  args.insert(args.end(), output.options.begin(), output.options.end());
  args.insert(args.end(), {"-o", file.string()});
  return args;
}

CommandRun RunOnce(const std::vector<std::string>& args, const fs::path& file) {
  const platform::ChildRun child = platform::RunChild(args);
  if (!child.error.empty()) {
    throw CommandError("bench: cannot run " + args[0] + ": " + child.error);
  }
  CommandRun run;
  // An exit code of 0 is not enough: without a complete timings line there is nothing to compare,
  // so that is an error as well.
  if (child.exitCode != 0 || !ParsePhases(child.output, run.phases)) {
    throw CommandError("bench: the render command failed (exit code " +
                       std::to_string(child.exitCode) + ")");
  }
  run.seconds = child.seconds;
  run.peakKilobytes = child.peakKilobytes;
  std::error_code error;
  // The size must be read before the file is removed. Removing it lets the next run with the same
  // name create its file afresh instead of replacing one.
  run.fileBytes = fs::file_size(file, error);
  fs::remove(file, error);
  return run;
}

// A new folder of a random name for the commands' images, nobody else's and
// without links to follow; an ending signal removes it with the images, the
// commands' own temporaries going with the commands.
class ImageFolder {
 public:
  ImageFolder() {
    std::error_code ec;
    const fs::path parent = fs::temp_directory_path(ec);
    if (ec) {
      throw CommandError("bench: no folder for temporary files: " + ec.message());
    }
    std::string made;
    // Ending signals are held back from before the folder exists until its guards are registered;
    // one arriving in between would otherwise leave the folder behind.
    const platform::EndingSignalsHeld held;  // until it is guarded
    if (platform::CreateTemporaryFolder(parent.string(), "vapora-bench-", made) != 0) {
      throw CommandError("bench: cannot make a folder in " + parent.string() + ": " +
                         std::strerror(errno));
    }
    path_ = made;
    guards_.push_back(platform::GuardTemporaryFolder(made));
    for (const Output& output : Outputs()) {
      const fs::path image = file(output);
      // Outputs with the same extension share a file name, and each name is guarded once: the five
      // outputs need guards for out.png and out.exr only.
      if (std::find(images_.begin(), images_.end(), image) == images_.end()) {
        images_.push_back(image);
        guards_.push_back(platform::GuardTemporary(image.string()));
      }
    }
  }
  // The guards are dropped after the removal, so a signal during it still finds the folder
  // registered.
  ~ImageFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    for (const int guard : guards_) {
      platform::ForgetTemporary(guard);
    }
  }
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;

  // png8 and png16 both get out.png. That works because the commands run one after another and
  // RunOnce removes each image before the next starts.
  fs::path file(const Output& output) const {
    return path_ / (std::string("out") + output.extension);
  }

 private:
  fs::path path_;
  std::vector<fs::path> images_;
  std::vector<int> guards_;
};

// A value equal to the limit meets it. 1.8 against 1.5 gives "missed 20%", the excess as a share
// of the limit; a limit of 0 means no goal and gives "-".
std::string Verdict(double value, double limit) {
  if (limit <= 0.0) {
    return "-";
  }
  if (value <= limit) {
    return "met";
  }
  char text[32];
  std::snprintf(text, sizeof text, "missed %.0f%%", (value / limit - 1.0) * 100.0);
  return text;
}

void PrintTable(std::FILE* to, const std::vector<Row>& rows, int repeat) {
  std::fprintf(
      to,
      "whole `vapora-host render` commands, each a new process; runs: %d of each, interleaved; the "
      "median run by its whole time\n",
      repeat);
  std::fprintf(to, "%-11s %4s %-9s %8s %8s %7s %-17s %8s %8s %8s %8s %8s %7s %-16s %8s %8s\n",
               "size", "thr", "output", "whole s", "sample s", "ratio", "goal", "start s",
               "before s", "after s", "write s", "rest s", "serial", "goal", "peak MB", "file MB");
  for (const Row& row : rows) {
    const CommandRun& m = row.median();
    const Phases& p = m.phases;
    const std::string size = std::to_string(row.size.width) + "x" + std::to_string(row.size.height);
    // What the child's phases do not account for: a whole of 2.0 s with phases adding up to 1.9 s
    // leaves 0.1 s.
    const double rest = m.seconds - (p.startUp + p.before + p.sampling + p.after + p.writing);
    char goal[48] = "-";
    // Without a goal the column keeps its "-". The serial goal below applies to every output.
    if (row.output->goal > 0.0) {
      std::snprintf(goal, sizeof goal, "<=%.1f %s", row.output->goal,
                    Verdict(row.ratio(), row.output->goal).c_str());
    }
    char serialGoal[48];
    std::snprintf(serialGoal, sizeof serialGoal, "<=%.2f %s", kSerialGoal,
                  Verdict(row.serial(), kSerialGoal).c_str());
    // The two size columns use different units: peak memory is divided by 1024 from kilobytes, the
    // file size by a million from bytes. An unknown peak shows as -1.0.
    std::fprintf(
        to,
        "%-11s %4d %-9s %8.3f %8.3f %7.2f %-17s %8.3f %8.4f %8.4f %8.3f %8.3f %7.3f %-16s %8.1f "
        "%8.2f\n",
        size.c_str(), row.threads, row.output->name, m.seconds, p.sampling, row.ratio(), goal,
        p.startUp, p.before, p.after, p.writing, rest, row.serial(), serialGoal,
        m.peakKilobytes >= 0 ? static_cast<double>(m.peakKilobytes) / 1024.0 : -1.0,
        static_cast<double>(m.fileBytes) / 1e6);
  }
  std::fflush(to);
}

// The runs are listed in their sorted order, fastest first, and median_run is the index into that
// list of the run behind ratio and serial_share. ratio_goal is absent for an output without a
// goal.
nlohmann::json Figures(const std::vector<Row>& rows, int repeat) {
  nlohmann::json commands = nlohmann::json::array();
  for (const Row& row : rows) {
    nlohmann::json runs = nlohmann::json::array();
    for (const CommandRun& r : row.runs) {
      runs.push_back({{"seconds", r.seconds},
                      {"start_up_seconds", r.phases.startUp},
                      {"before_sampling_seconds", r.phases.before},
                      {"sampling_seconds", r.phases.sampling},
                      {"after_sampling_seconds", r.phases.after},
                      {"writing_seconds", r.phases.writing},
                      {"peak_kilobytes", r.peakKilobytes},
                      {"file_bytes", r.fileBytes}});
    }
    nlohmann::json entry = {{"width", row.size.width},
                            {"height", row.size.height},
                            {"threads", row.threads},
                            {"output", row.output->name},
                            {"median_run", row.runs.size() / 2},
                            {"ratio", row.ratio()},
                            {"serial_share", row.serial()},
                            {"runs", runs}};
    if (row.output->goal > 0.0) {
      entry["ratio_goal"] = row.output->goal;
    }
    commands.push_back(entry);
  }
  return {{"repeat", repeat}, {"serial_goal", kSerialGoal}, {"commands", commands}};
}

}  // namespace

int RunWholeCommandBench(const GlobalOptions& global, const NodeOptions& node,
                         const WholeCommandBench& bench) {
  std::unique_ptr<platform::OutputFile> json;
  if (!bench.json.empty()) {
    // Opened ahead of the runs, so that a problem with opening it comes up before the time is
    // spent.
    json = OpenOutput(bench.json, bench.noClobber, false);
  }
  const ImageFolder folder;

  std::vector<Row> rows;
  for (const vh::cli::ImageSize& size : bench.sizes) {
    for (const int threads : bench.threads) {
      for (const Output& output : Outputs()) {
        // Two sizes and two thread counts make 2 x 2 x 5 = 20 rows; at 3 rounds that is 60 child
        // processes.
        rows.push_back({size, threads, &output, {}});
      }
    }
  }
  // Round after round, so that a busy spell of the machine falls on every
  // output alike.
  for (int r = 0; r < bench.repeat; ++r) {
    for (Row& row : rows) {
      const fs::path file = folder.file(*row.output);
      row.runs.push_back(RunOnce(
          RenderArguments(global, node, bench.channel, row.size, row.threads, *row.output, file),
          file));
    }
  }
  for (Row& row : rows) {
    // Required by median(), and so by everything printed below. The order of the rounds is lost
    // here.
    std::sort(row.runs.begin(), row.runs.end(),
              [](const CommandRun& a, const CommandRun& b) { return a.seconds < b.seconds; });
  }
  PrintTable(ReportStream(json.get()), rows, bench.repeat);
  if (json) {
    json->write(Figures(rows, bench.repeat).dump(2) + "\n");
    // commit reports failure through its text; an empty one means the figures were written.
    if (std::string failure = json->commit(); !failure.empty()) {
      throw OutputError("cannot write '" + bench.json + "': " + failure);
    }
  }
  return 0;
}

}  // namespace vh::command
