// The subcommands of vapora-host. Each file adds one subcommand to the app and
// returns the action that runs it once the command line has been parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command/session.h"

namespace vh::command {

struct GlobalOptions {
  std::string plugin;  // empty: the build's plug-in folder
  std::string language = "en-US";
};

using Action = std::function<int()>;
// The action of each subcommand, run when that subcommand was given.
using Actions = std::map<CLI::App*, Action>;

// Options of the commands that work on one node of a scene.
struct NodeOptions {
  std::string scene;  // empty: the default scene
  std::string node;   // see node_path.h
  std::vector<std::string> settings;
  std::string gradient;
};

void AddNodeOptions(CLI::App& command, NodeOptions& options, bool scenePositional = true);

// Loads the plug-in in the session's host; a CommandError if it cannot.
std::unique_ptr<Session> OpenSession(const GlobalOptions& global);

// Opens the scene, finds the node and applies --set and --gradient to it.
VhNode* PrepareNode(Session& session, const NodeOptions& options);

void AddInfoCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);
void AddRenderCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);
void AddSampleCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);
void AddSceneCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);
void AddEditorCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);
void AddPressCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);
void AddBenchCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);
void AddSweepCommand(CLI::App& app, const GlobalOptions& global, Actions& actions);

// Parses the command line and runs the subcommand: 0 on success, 2 for bad
// input (one line on stderr), 1 for an internal failure.
int Run(int argc, char** argv);

}  // namespace vh::command
