/*
 * Turns the command line into an exit code. Main prepares the standard streams, calls Run and
 * closes standard output; Run registers options and subcommands on one CommandLine, parses, and
 * passes the chosen action to RunAction. One GlobalOptions, local to Run, is shared by reference
 * with the option bindings and the commands, so it has to live until the action returns. Errors
 * inside an action travel as exceptions and become a message and an exit code only in RunAction.
 * The Add, Command, OpenSession and PrepareNode functions are the pieces that commands share.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/node_path.h"
#include "command/overrides.h"
#include "platform/message_text.h"
#include "platform/standard_streams.h"

#ifndef VAPORA_VERSION
#define VAPORA_VERSION "unknown"
#endif

namespace vh::command {

namespace {

// Options that mean the same before the subcommand and after it.
void AddCommonOptions(Options& options, GlobalOptions& global) {
  // Run passes the main line and AddSubcommand each subcommand, with the same GlobalOptions, so
  // either position fills the same fields and later code need not ask where an option stood.
  options
      .option("--plugin", global.plugin,
              "plug-in folder or library (default: the plug-in folder the build made)")
      .valueName("PATH");
  options
      .option("--language", global.language,
              "string tables of the plug-in to use: en-US (default) or de-DE")
      .valueName("LANG");
  options
      .option("--scene-memory", global.sceneMemory,
              "memory a scene may take once built, counted node by node (default " +
                  std::to_string(kDefaultSceneMemoryMiB) + ")")
      .valueName("MIB");
}

constexpr int kMaxSceneMemoryMiB = 1 << 20;  // 1 TiB

// The commands that take --threads and -q, which may also stand before them.
constexpr const char* kRenderingCommands[] = {"render", "sweep", "bench"};

// --threads or -q before a command that has no use for them.
void CheckGlobalOptions(const GlobalOptions& global, const std::string& command) {
  // Has to come before the list test: bench is in kRenderingCommands, so the early return would
  // let its -v through.
  if (global.verbose && command == "bench") {
    throw CommandError("-v applies to render and sweep, not bench");
  }
  // An empty name passes too; if the action is empty as well, RunAction answers with the usage
  // exit code.
  if (command.empty() || std::find(std::begin(kRenderingCommands), std::end(kRenderingCommands),
                                   command) != std::end(kRenderingCommands)) {
    return;
  }
  if (!global.threads.empty()) {
    throw CommandError("--threads applies to render, sweep and bench, not " + command);
  }
  if (global.quiet) {
    throw CommandError("-q applies to render, sweep and bench, not " + command);
  }
  if (global.verbose) {
    throw CommandError("-v applies to render and sweep, not " + command);
  }
}

int RunVersion(const GlobalOptions& global) {
  std::printf("vapora-host %s\n", VAPORA_VERSION);
  // OpenSession can throw, so the host's own version goes out first and stands ahead of any error
  // line.
  std::fflush(stdout);
  auto session = OpenSession(global);
  const Plugin& plugin = session->plugin();
  // A dash stands in for an empty id or version, which keeps the number of fields in the line the
  // same.
  std::printf("plug-in %s %s (%s)\n", plugin.moduleId().empty() ? "-" : plugin.moduleId().c_str(),
              plugin.version().empty() ? "-" : plugin.version().c_str(),
              plugin.library().string().c_str());
  return 0;
}

int RunAction(const Action& action, const GlobalOptions& global, const std::string& command) {
  try {
    CheckGlobalOptions(global, command);
    // The option check runs inside the try, so its CommandError is reported like one from the
    // action itself.
    return action ? action() : kUsageExitCode;
  } catch (const CommandError& error) {
    std::fprintf(stderr, "vapora-host: error: %s\n",
                 platform::EscapedForMessage(error.what()).c_str());
    return error.exitCode();
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this handler must stay above the general one, or
    // running out of memory would be reported as an internal error. The text is fixed and needs no
    // string built.
    std::fprintf(stderr, "vapora-host: error: out of memory\n");
    return kUsageExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vapora-host: internal error: %s\n",
                 platform::EscapedForMessage(error.what()).c_str());
    return kInternalExitCode;
  }
}

}  // namespace

// Merges the list given before the command with the number given after it, where own == 0 counts
// as not given. `--threads 4 render` yields 4, `render --threads 4` also 4; `--threads 2,4` is
// refused here, and so is 4 in both places, even though the numbers agree.
int CommandThreads(const GlobalOptions& global, int own) {
  if (global.threads.empty()) {
    return own;
  }
  if (global.threads.size() > 1) {
    throw CommandError("--threads takes one number here");
  }
  if (own != 0) {
    throw CommandError("--threads is given before and after the command; give it once");
  }
  return global.threads.front();
}

// Unlike --threads, giving the flag in both places is no error: either one is enough.
bool CommandQuiet(const GlobalOptions& global, bool own) {
  return own || global.quiet;
}

Subcommand AddSubcommand(CommandLine& line, GlobalOptions& global, const std::string& name,
                         const std::string& description) {
  Subcommand command = line.addSubcommand(name, description);
  AddCommonOptions(command, global);
  return command;
}

// Only records what was asked for; PrepareNode applies it once a scene is open. Without
// scenePositional, options.scene keeps the value the caller gave it.
void AddNodeOptions(Subcommand& command, NodeOptions& options, bool scenePositional) {
  if (scenePositional) {
    command
        .option("scene", options.scene,
                "scene file; - for standard input (default: the default scene)")
        .valueName("SCENE");
  }
  command
      .option("--node", options.node, "the node: a scene reference, or MATERIAL/CHANNEL[/LAYER...]")
      .valueName("NODE");
  command
      .option("--set", options.settings,
              "override a parameter once: by its editor label with the value the editor shows "
              "(degrees, an item's label, on/off; refused outside the items or limits), or by "
              "name (any letter case) or id with the stored value (radians; a warning outside "
              "them); any name takes a unit: 90\u00B0, 90deg, 1.5708rad, 50%")
      .valueName("NAME=VALUE")
      .repeatable()
      .namedValue();
  command
      .option("--gradient", options.gradient,
              "replace the gradient: knots POS:R,G,B[:INTERP] separated by spaces")
      .valueName("KNOTS");
}

void AddChannelOption(Subcommand& command, int& channel) {
  command.option("--channel", channel, "material channel to render (default 0, colour; 7: alpha)")
      .valueName("N");
}

// The default of 0 is also what CommandThreads reads as not given, so the two must stay in step.
void AddThreadsOption(Subcommand& command, int& threads) {
  command.option("--threads", threads, "render threads (default 0: every core)").valueName("N");
}

void AddQuietFlag(Subcommand& command, bool& quiet) {
  command.flag("-q,--quiet", quiet, "print nothing on success: no progress display, no summary");
}

void AddVerboseFlag(Subcommand& command, bool& verbose) {
  command.flag("-v,--verbose", verbose,
               "also a line for each phase as it ends (start-up, sampling, writing)");
}

SessionHandle OpenSession(const GlobalOptions& global) {
  // Checked before the plug-in is touched. The range 1 to 1048576 also keeps a negative number
  // from turning into a huge one in the unsigned cast below.
  if (global.sceneMemory < 1 || global.sceneMemory > kMaxSceneMemoryMiB) {
    throw CommandError("--scene-memory takes MiB from 1 to " + std::to_string(kMaxSceneMemoryMiB) +
                       ", not " + std::to_string(global.sceneMemory));
  }
  const std::filesystem::path plugin =
      global.plugin.empty() ? DefaultPluginPath() : std::filesystem::path(global.plugin);
  SessionHandle session(new Session(plugin, global.language));
  // Set before the handle is returned, so the limit is in place when PrepareNode opens a scene.
  session->setSceneMemory(static_cast<std::uint64_t>(global.sceneMemory));
  return session;
}

// Opens the scene, finds the node in it, then applies the overrides; each step needs the one
// before.
VhNode* PrepareNode(Session& session, const NodeOptions& options) {
  session.open(options.scene);
  VhNode* node = FindNode(session, options.node);
  // Tested before anything is changed. Without overrides, a node of another type is accepted.
  if ((!options.settings.empty() || !options.gradient.empty()) && node->type != kVaporaType) {
    throw CommandError("--set and --gradient apply to Vapora nodes only");
  }
  ApplySettings(session, node, options.settings);
  // Comes after the settings, so --gradient acts on the node as --set left it.
  if (!options.gradient.empty()) {
    ApplyGradient(node, options.gradient);
  }
  return node;
}

int Run(int argc, char** argv) {
  CommandLine line("vapora-host", "vapora-host: the stand-in host for the Vapora shader plug-in");
  GlobalOptions global;
  AddCommonOptions(line, global);
  // A list here, but a single int in AddThreadsOption; CommandThreads brings the two together for
  // commands that take one number.
  line.option("--threads", global.threads,
              "render threads of render, sweep and bench, also after the command")
      .valueName("N")
      .repeatable()
      .commaSeparated();
  line.flag("-q,--quiet", global.quiet, "no progress display (render, sweep, bench)");
  line.flag("-v,--verbose", global.verbose, "a line for each phase (render, sweep)");
  // Captured by reference, so RunVersion sees the options as they stand when it is called, not the
  // defaults of this moment.
  line.versionRuns([&global] { return RunVersion(global); });

  AddInfoCommand(line, global);
  AddRenderCommand(line, global);
  AddSampleCommand(line, global);
  AddSceneCommand(line, global);
  AddEditorCommand(line, global);
  AddPressCommand(line, global);
  AddBenchCommand(line, global);
  AddSweepCommand(line, global);

  // The test is for presence, not value: an exit code of 0 also ends the run here, with no action
  // started.
  if (const std::optional<int> exitCode = line.parse(argc, argv)) {
    return *exitCode;
  }
  return RunAction(line.action(), global, line.given());
}

int Main(int argc, char** argv) {
  platform::PrepareStandardStreams();
  EndSessionWithTheProcess();
  const int exitCode = Run(argc, argv);
  // Buffered output may fail only when it is flushed, on a full disk for example, so the result is
  // known only after this close.
  const std::string failure = platform::CloseStandardOutput();
  // A command that already failed keeps its own exit code; the write error replaces only a
  // success.
  if (!failure.empty() && exitCode == 0) {
    std::fprintf(stderr, "vapora-host: error: cannot write standard output: %s\n",
                 platform::EscapedForMessage(failure).c_str());
    return kOutputExitCode;
  }
  return exitCode;
}

}  // namespace vh::command
