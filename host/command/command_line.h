// The command line as the subcommands declare it. Only command_line.cpp sees
// the argument parser (CLI11): its header costs seconds of compile time in
// every file that includes it, and the commands need just this much of it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace vh::command {

// What a subcommand does once the command line has been parsed: the exit code.
using Action = std::function<int()>;

// One option just added, to refine it.
class Option {
 public:
  Option& required();
  // Every value of every occurrence ends up in the vector.
  Option& takeAll();
  // false: each occurrence takes one value only.
  Option& allowExtraArgs(bool allow);
  // Called with each value given.
  Option& each(std::function<void(const std::string&)> callback);

 private:
  friend class Options;
  explicit Option(CLI::Option* option) : option_(option) {}
  CLI::Option* option_;
};

// Adds options and flags to the command or to one subcommand. A name with a
// leading dash is an option ("-o,--output"), one without a positional.
class Options {
 public:
  Option option(const std::string& name, std::string& value, const std::string& description);
  Option option(const std::string& name, int& value, const std::string& description);
  Option option(const std::string& name, std::vector<std::string>& values,
                const std::string& description);
  Option option(const std::string& name, std::vector<int>& values, const std::string& description);
  void flag(const std::string& name, bool& value, const std::string& description);

 protected:
  explicit Options(CLI::App* app) : app_(app) {}
  CLI::App* app_;
};

class Subcommand : public Options {
 public:
  // What runs when this subcommand was given.
  void runs(Action action) { *action_ = std::move(action); }

 private:
  friend class CommandLine;
  Subcommand(CLI::App* app, Action* action) : Options(app), action_(action) {}
  Action* action_;
};

// A command made of subcommands, exactly one of which must be given.
class CommandLine : public Options {
 public:
  explicit CommandLine(const std::string& description);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  Subcommand addSubcommand(const std::string& name, const std::string& description);

  // The exit code when the program ends here: 0 after printing the help the
  // user asked for, kUsageExitCode after one line on stderr for bad input.
  // Nothing: run action().
  std::optional<int> parse(int argc, char** argv);

  // The action of the subcommand given; empty if none was.
  Action action() const;

 private:
  std::unique_ptr<CLI::App> owned_;
  std::map<const CLI::App*, Action> actions_;
};

}  // namespace vh::command
