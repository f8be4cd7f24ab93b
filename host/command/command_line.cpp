// The one file of the command that compiles CLI11.
#include "command/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "command/command_error.h"

namespace vh::command {

Option& Option::required() {
  option_->required();
  return *this;
}

Option& Option::takeAll() {
  option_->take_all();
  return *this;
}

Option& Option::allowExtraArgs(bool allow) {
  option_->allow_extra_args(allow);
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

CommandLine::CommandLine(const std::string& description)
    : Options(nullptr), owned_(std::make_unique<CLI::App>(description)) {
  app_ = owned_.get();
  app_->require_subcommand(1);
}

CommandLine::~CommandLine() = default;

Subcommand CommandLine::addSubcommand(const std::string& name, const std::string& description) {
  CLI::App* sub = app_->add_subcommand(name, description);
  return Subcommand(sub, &actions_[sub]);
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  try {
    app_->parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app_->exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app_->exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "vapora-host: %s\n", error.what());
    return kUsageExitCode;
  }
  return std::nullopt;
}

Action CommandLine::action() const {
  const std::vector<CLI::App*> given = app_->get_subcommands();
  return given.empty() ? Action() : actions_.at(given.front());
}

}  // namespace vh::command
