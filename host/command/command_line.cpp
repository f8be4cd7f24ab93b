// The one file of the command that compiles CLI11.
#include "command/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "command/closest_match.h"
#include "command/command_error.h"
#include "platform/message_text.h"

namespace vh::command {

namespace {

constexpr const char* kExitCodes =
    "Exit codes: 0 done, 1 an internal fault, 2 a mistake on the command line,\n"
    "  3 an input that cannot be read or used (plug-in, scene, font),\n"
    "  4 an output that cannot be written (-o, standard output, a full disk).";

std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      names.push_back("--" + name);
    }
    for (const std::string& name : option->get_snames()) {
      names.push_back("-" + name);
    }
  }
  return names;
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.push_back(sub->get_name());
  }
  return names;
}

}  // namespace

Option& Option::required() {
  option_->required();
  return *this;
}

Option& Option::repeatable() {
  option_->expected(1)->allow_extra_args(false)->take_all();
  return *this;
}

Option& Option::commaSeparated() {
  option_->delimiter(',');
  return *this;
}

Option& Option::valueName(const std::string& name) {
  option_->type_name(name);
  return *this;
}

Option& Option::each(std::function<void(const std::string&)> callback) {
  option_->each(std::move(callback));
  return *this;
}

Option Options::option(const std::string& name, std::string& value,
                       const std::string& description) {
  return Option(app_->add_option(name, value, description));
}

Option Options::option(const std::string& name, int& value, const std::string& description) {
  return Option(app_->add_option(name, value, description));
}

Option Options::option(const std::string& name, std::vector<std::string>& values,
                       const std::string& description) {
  return Option(app_->add_option(name, values, description));
}

Option Options::option(const std::string& name, std::vector<int>& values,
                       const std::string& description) {
  return Option(app_->add_option(name, values, description));
}

void Options::flag(const std::string& name, bool& value, const std::string& description) {
  app_->add_flag(name, value, description);
}

void Subcommand::examples(const std::vector<std::string>& lines) {
  std::string text = "Examples:\n";
  for (const std::string& line : lines) {
    text += "  " + line + "\n";
  }
  app_->footer(text + "\n" + kExitCodes + "\n");
}

CommandLine::CommandLine(const std::string& name, const std::string& description)
    : Options(nullptr), name_(name), owned_(std::make_unique<CLI::App>(description, name)) {
  app_ = owned_.get();
  app_->footer("See " + name + " COMMAND --help for the options and examples of each command.\n\n" +
               kExitCodes);
  // Without a subcommand only --version makes sense; parse() says so.
  app_->require_subcommand(0, 1);
}

CommandLine::~CommandLine() = default;

Subcommand CommandLine::addSubcommand(const std::string& name, const std::string& description) {
  CLI::App* sub = app_->add_subcommand(name, description);
  return Subcommand(sub, &actions_[sub]);
}

void CommandLine::versionRuns(Action action) {
  version_ = std::move(action);
  app_->add_flag("--version", versionAsked_, "show the command's and the plug-in's versions");
}

std::string CommandLine::commandNames() const {
  std::string names;
  for (const std::string& name : SubcommandNames(*app_)) {
    names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

// A word nobody expected explains the other errors it causes (a required
// option it was meant to be, say), so it is named first.
std::string CommandLine::explain(const std::string& what) const {
  std::vector<const CLI::App*> apps = {app_};
  for (const CLI::App* sub : app_->get_subcommands()) {
    apps.push_back(sub);
  }
  const std::string help =
      "; see " + name_ + (apps.size() > 1 ? " " + apps.back()->get_name() : "") + " --help";
  for (const CLI::App* app : apps) {
    for (const std::string& word : app->remaining()) {
      if (word.size() > 1 && word[0] == '-') {
        const std::string option = word.substr(0, word.find('='));
        return "unknown option '" + option + "'" + DidYouMean(option, OptionNames(*app)) + help;
      }
      if (apps.size() == 1) {
        return "unknown command '" + word + "'" + DidYouMean(word, SubcommandNames(*app_)) + help;
      }
      return "unexpected argument '" + word + "'" + help;
    }
  }
  return what;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  if (argc <= 1) {
    std::fprintf(stderr, "%s: usage: %s COMMAND [OPTIONS]; commands: %s; see %s --help\n",
                 name_.c_str(), name_.c_str(), commandNames().c_str(), name_.c_str());
    return kUsageExitCode;
  }
  try {
    app_->parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app_->exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app_->exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(),
                 platform::EscapedForMessage(explain(error.what())).c_str());
    return kUsageExitCode;
  }
  if (!versionAsked_ && app_->get_subcommands().empty()) {
    std::fprintf(stderr, "%s: no command given (commands: %s); see %s --help\n", name_.c_str(),
                 commandNames().c_str(), name_.c_str());
    return kUsageExitCode;
  }
  return std::nullopt;
}

Action CommandLine::action() const {
  if (versionAsked_) {
    return version_;
  }
  const std::vector<CLI::App*> given = app_->get_subcommands();
  return given.empty() ? Action() : actions_.at(given.front());
}

}  // namespace vh::command
