// The command line as the subcommands declare it. Only command_line.cpp sees
// the argument parser (CLI11): its header costs seconds of compile time in
// every file that includes it, and the commands need just this much of it.
//
// Options and positionals mix in any order: an option takes one value per
// occurrence, so a repeatable option is given once per value.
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

// What the command line knows of its options beyond the parser: why a
// required one is needed, which take NAME=VALUE.
struct OptionNotes;

// What a subcommand does once the command line has been parsed: the exit code.
using Action = std::function<int()>;

// One option just added, to refine it.
class Option {
 public:
  // Missing, the command says why in one line.
  Option& required(const std::string& why);
  // Given once per value, every occurrence kept in the vector.
  Option& repeatable();
  // One occurrence may also hold several values separated by commas.
  Option& commaSeparated();
  // The value's name in the help, e.g. "FILE".
  Option& valueName(const std::string& name);
  // Called with each value given.
  Option& each(std::function<void(const std::string&)> callback);
  // The value is one word NAME=VALUE: "--set NAME VALUE" is answered with
  // "did you mean". nameAlone: NAME by itself is a value too, so only a
  // next word that looks like values (holds ':' or ',') is taken for one.
  Option& namedValue(bool nameAlone = false);

 private:
  friend class Options;
  Option(CLI::Option* option, OptionNotes* notes) : option_(option), notes_(notes) {}
  CLI::Option* option_;
  OptionNotes* notes_;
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
  Options(CLI::App* app, OptionNotes* notes) : app_(app), notes_(notes) {}
  CLI::App* app_;
  OptionNotes* notes_;
};

class Subcommand : public Options {
 public:
  // What runs when this subcommand was given.
  void runs(Action action) { *action_ = std::move(action); }
  // Command lines shown at the end of the subcommand's help.
  void examples(const std::vector<std::string>& lines);

 private:
  friend class CommandLine;
  Subcommand(CLI::App* app, OptionNotes* notes, Action* action)
      : Options(app, notes), action_(action) {}
  Action* action_;
};

// A command made of subcommands, one of which must be given (or --version).
class CommandLine : public Options {
 public:
  CommandLine(const std::string& name, const std::string& description);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  Subcommand addSubcommand(const std::string& name, const std::string& description);
  // --version, which runs this instead of a subcommand.
  void versionRuns(Action action);

  // The exit code when the program ends here: 0 after printing the help the
  // user asked for, kUsageExitCode after one line on stderr for bad input
  // (an unknown word named first, with the closest match). Nothing: run
  // action().
  std::optional<int> parse(int argc, char** argv);

  // What to run: the given subcommand's action, or --version's.
  Action action() const;
  // The subcommand given; "" for none.
  std::string given() const;

 private:
  std::string explain(const std::string& what) const;
  std::string ownWords(const std::string& what) const;
  std::string misplaced(const std::string& option) const;
  std::optional<std::string> checkNamedValues(const std::vector<std::string>& words) const;
  std::string commandNames() const;

  std::string name_;
  std::unique_ptr<OptionNotes> ownedNotes_;
  std::unique_ptr<CLI::App> owned_;
  std::map<const CLI::App*, Action> actions_;
  Action version_;
  bool versionAsked_ = false;
};

}  // namespace vh::command
