// The subcommands of vapora-host. Each file adds one subcommand to the command
// line, with the action that runs it once the command line has been parsed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/scene_bridge.h"
#include "command/session.h"
#include "command/session_end.h"

namespace vh::command {

struct GlobalOptions {
  std::string plugin;  // empty: the build's plug-in folder
  std::string language = "en-US";
  int sceneMemory = static_cast<int>(kDefaultSceneMemoryMiB);  // MiB
  // Given before the command; the commands that render take them after it too.
  std::vector<int> threads;
  bool quiet = false;
  bool verbose = false;
};

// Options of the commands that work on one node of a scene.
struct NodeOptions {
  std::string scene;  // empty: the default scene
  std::string node;   // see node_path.h
  std::vector<std::string> settings;
  std::string gradient;
};

// A subcommand with the options every subcommand shares (--plugin, --language).
Subcommand AddSubcommand(CommandLine& line, GlobalOptions& global, const std::string& name,
                         const std::string& description);

void AddNodeOptions(Subcommand& command, NodeOptions& options, bool scenePositional = true);

// -q/--quiet, for the commands that show progress.
void AddQuietFlag(Subcommand& command, bool& quiet);
// -v/--verbose: the phases of the commands that render, one line each.
void AddVerboseFlag(Subcommand& command, bool& verbose);
// --channel N and --threads N of the commands that render.
void AddChannelOption(Subcommand& command, int& channel);
void AddThreadsOption(Subcommand& command, int& threads);

// The render threads of --threads before the command or own, after it (0:
// every core); a CommandError when both are given or, before the command,
// several.
int CommandThreads(const GlobalOptions& global, int own);
// -q before or after the command.
bool CommandQuiet(const GlobalOptions& global, bool own);

// Loads the plug-in in the session's host; a CommandError if it cannot.
SessionHandle OpenSession(const GlobalOptions& global);

// Opens the scene, finds the node and applies --set and --gradient to it.
VhNode* PrepareNode(Session& session, const NodeOptions& options);

void AddInfoCommand(CommandLine& line, GlobalOptions& global);
void AddRenderCommand(CommandLine& line, GlobalOptions& global);
void AddSampleCommand(CommandLine& line, GlobalOptions& global);
void AddSceneCommand(CommandLine& line, GlobalOptions& global);
void AddEditorCommand(CommandLine& line, GlobalOptions& global);
void AddPressCommand(CommandLine& line, GlobalOptions& global);
void AddBenchCommand(CommandLine& line, GlobalOptions& global);
void AddSweepCommand(CommandLine& line, GlobalOptions& global);

// Parses the command line and runs the subcommand: 0 on success, 2 for bad
// input (one line on stderr), 1 for an internal failure.
int Run(int argc, char** argv);

// Run as a program: also makes a failed write of standard output a failure.
int Main(int argc, char** argv);

}  // namespace vh::command
