// The one file of the command that compiles CLI11.
#include "command/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <set>

#include "command/closest_match.h"
#include "command/command_error.h"
#include "platform/message_text.h"

namespace vh::command {

// Both maps are keyed by the parser's own option pointer. CommandLine owns the one instance and
// hands out a raw pointer to it, so an Option or Subcommand must not be used once the CommandLine
// is gone.
struct OptionNotes {
  std::map<const CLI::Option*, std::string> why;  // of each required option
  std::map<const CLI::Option*, bool> named;       // NAME=VALUE options: NAME alone allowed
};

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "-o=FILE" as "-o FILE": a short option's value never starts with the '='
// that a user typed out of the long options' habit.
std::vector<std::string> Words(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // One dash, one character and '=' are split: "-o=a.png" becomes "-o" and "a.png", and "-o="
    // becomes "-o" and an empty word. "--set=A" stays whole, since the parser splits long options
    // itself.
    if (word.size() > 2 && word[0] == '-' && word[1] != '-' && word[2] == '=') {
      words.push_back(word.substr(0, 2));
      words.push_back(word.substr(3));
    } else {
      words.push_back(word);
    }
  }
  return words;
}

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
  // The filter that accepts everything makes the parser list the declared subcommands. Called
  // without one, as in explain() and given(), get_subcommands() returns just those found on the
  // command line.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.push_back(sub->get_name());
  }
  return names;
}

}  // namespace

Option& Option::required(const std::string& why) {
  option_->required();
  notes_->why[option_] = why;
  return *this;
}

Option& Option::namedValue(bool nameAlone) {
  notes_->named[option_] = nameAlone;
  return *this;
}

Option& Option::repeatable() {
  // A vector option would otherwise take several of the words that follow it. With one value per
  // occurrence, "--set A=1 --set B=2 scene" fills the vector with A=1 and B=2 and leaves scene to
  // the positional; take_all() keeps both occurrences instead of reporting a repeat.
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

// The parser keeps a reference to value and writes to it during parse(), so the variable must live
// until then. An option that is not given leaves it as it was.
Option Options::option(const std::string& name, std::string& value,
                       const std::string& description) {
  return Option(app_->add_option(name, value, description), notes_);
}

Option Options::option(const std::string& name, int& value, const std::string& description) {
  return Option(app_->add_option(name, value, description), notes_);
}

Option Options::option(const std::string& name, std::vector<std::string>& values,
                       const std::string& description) {
  return Option(app_->add_option(name, values, description), notes_);
}

Option Options::option(const std::string& name, std::vector<int>& values,
                       const std::string& description) {
  return Option(app_->add_option(name, values, description), notes_);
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

// The base class is built before the members, so Options starts with null pointers and the body
// points it at the owned parser and notes.
CommandLine::CommandLine(const std::string& name, const std::string& description)
    : Options(nullptr, nullptr),
      name_(name),
      ownedNotes_(std::make_unique<OptionNotes>()),
      owned_(std::make_unique<CLI::App>(description, name)) {
  app_ = owned_.get();
  notes_ = ownedNotes_.get();
  app_->footer("See " + name + " COMMAND --help for the options and examples of each command.\n\n" +
               kExitCodes);
  // Without a subcommand only --version makes sense; parse() says so.
  app_->require_subcommand(0, 1);
}

// Defined here because the two unique_ptr members need the complete CLI::App and OptionNotes to
// delete them, and the header only declares both.
CommandLine::~CommandLine() = default;

Subcommand CommandLine::addSubcommand(const std::string& name, const std::string& description) {
  CLI::App* sub = app_->add_subcommand(name, description);
  // Indexing the map creates an empty action whose address the Subcommand keeps, for runs() to
  // fill. Elements of a std::map do not move when others are inserted, so the pointer stays valid
  // as more subcommands are added.
  return Subcommand(sub, notes_, &actions_[sub]);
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

// An option of some subcommand given before the command: where it goes.
std::string CommandLine::misplaced(const std::string& option) const {
  std::vector<std::string> owners;
  for (const std::string& command : SubcommandNames(*app_)) {
    const std::vector<std::string> names = OptionNames(*app_->get_subcommand(command));
    if (std::find(names.begin(), names.end(), option) != names.end()) {
      owners.push_back(command);
    }
  }
  if (owners.empty()) {
    return "";
  }
  std::string list;
  for (std::size_t i = 0; i < owners.size(); ++i) {
    // One owner gives "a", two give "a and b", three give "a, b and c".
    list += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + owners[i];
  }
  return option + " is an option of " + list + ": give it after the command (" + name_ + " " +
         owners.front() + " " + option + " ...)";
}

// A word nobody expected explains the other errors it causes (a required
// option it was meant to be, say), so it is named first.
std::string CommandLine::explain(const std::string& what) const {
  // The top level comes first, then the subcommand given, so a stray word before the command is
  // reported ahead of one after it.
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
        if (app == app_) {
          if (const std::string where = misplaced(option); !where.empty()) {
            return where;
          }
        }
        return "unknown option '" + option + "'" + DidYouMean(option, OptionNames(*app)) + help;
      }
      if (apps.size() == 1) {
        return "unknown command '" + word + "'" + DidYouMean(word, SubcommandNames(*app_)) + help;
      }
      return "unexpected argument '" + word + "'" + help;
    }
  }
  return ownWords(what);
}

// The parser's own messages in the command's words.
std::string CommandLine::ownWords(const std::string& what) const {
  const CLI::App* app = app_;
  for (const CLI::App* sub : app_->get_subcommands()) {
    app = sub;
  }
  const std::string help =
      "; see " + name_ + (app == app_ ? "" : " " + app->get_name()) + " --help";
  for (const CLI::Option* option : app->get_options()) {
    const auto why = notes_->why.find(option);
    // A reason is used only if its option is absent and the parser complains of something
    // required. The tests here match CLI11's English wording; a message worded differently falls
    // through to the last return unchanged.
    if (why != notes_->why.end() && option->count() == 0 && Contains(what, " is required")) {
      return why->second;
    }
  }
  const std::size_t colon = what.find(": ");
  // Messages about one option start with its name, as in "--size: 1 required INT missing", which
  // ends up as "--size needs a value". Without ": " the name is empty.
  const std::string name = colon == std::string::npos ? "" : what.substr(0, colon);
  if (Contains(what, "At Most 1 required but received")) {
    return name + " is given more than once; give it once" + help;
  }
  if (Contains(what, " required ") && Contains(what, " missing")) {
    return name + " needs a value" + help;
  }
  if (what.rfind("Could not convert: ", 0) == 0) {
    // 19 is the length of "Could not convert: ". From "Could not convert: --size = big" this makes
    // "--size big: expected a whole number"; int is the one numeric type option() binds.
    const std::string given = what.substr(19);
    const std::size_t equals = given.find(" = ");
    return given.substr(0, equals) + " " +
           (equals == std::string::npos ? "" : given.substr(equals + 3)) +
           ": expected a whole number" + help;
  }
  return what;
}

// "--set NAME VALUE" would take VALUE for the next positional (a scene file,
// a point) and fail far from the mistake; it is answered here.
std::optional<std::string> CommandLine::checkNamedValues(
    const std::vector<std::string>& words) const {
  std::map<std::string, bool> named;  // option name -> NAME alone allowed
  for (const auto& [option, nameAlone] : notes_->named) {
    for (const std::string& n : option->get_lnames()) {
      named["--" + n] = nameAlone;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string option = words[i];
    std::string value;
    const std::size_t equals = option.find('=');
    if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
    } else if (i + 1 < words.size()) {
      value = words[i + 1];
    }
    const auto it = named.find(option);
    // Passed over here: other words, an option with no value, which is left to the parser, a value
    // that already holds '=', and one that starts with '-', which is taken for the next option.
    if (it == named.end() || value.empty() || value.find('=') != std::string::npos ||
        value[0] == '-') {
      continue;
    }
    const bool separate = equals == std::string::npos;
    // The word after NAME is two further on in "--set NAME VALUE" and one further on in
    // "--set=NAME VALUE".
    const std::size_t next = separate ? i + 2 : i + 1;
    const bool valueFollows = next < words.size() && !words[next].empty() && words[next][0] != '-';
    const bool looksLikeValues =
        valueFollows && words[next].find_first_of(":,") != std::string::npos;
    // For an option that allows NAME alone, "--opt A scene" passes and "--opt A 0:1" is answered,
    // because only the second holds ':' or ','.
    if (it->second && !looksLikeValues) {
      continue;  // NAME alone
    }
    std::string line = option + " " + value + ": expected one word NAME=VALUE";
    if (valueFollows) {
      line += " (did you mean " + option + " " + value + "=" + words[next] + "?)";
    }
    return line;
  }
  return std::nullopt;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  if (argc <= 1) {
    std::fprintf(stderr, "%s: usage: %s COMMAND [OPTIONS]; commands: %s; see %s --help\n",
                 name_.c_str(), name_.c_str(), commandNames().c_str(), name_.c_str());
    return kUsageExitCode;
  }
  const std::vector<std::string> words = Words(argc, argv);
  if (const std::optional<std::string> mistake = checkNamedValues(words)) {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), mistake->c_str());
    return kUsageExitCode;
  }
  // This overload of CLI11's parse() takes its words from the back of the vector, so they go in
  // last word first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    // Help requests are thrown too, as types derived from ParseError. Their handlers must stay in
    // front of the one for ParseError, or --help would end with kUsageExitCode and a line on
    // stderr instead of the help text.
    app_->parse(reversed);
  } catch (const CLI::CallForHelp& help) {
    return app_->exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app_->exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(),
                 platform::EscapedForMessage(explain(error.what())).c_str());
    return kUsageExitCode;
  }
  // The parser accepts a line without a subcommand so that --version can stand alone; the case of
  // neither, such as global options and nothing else, is caught here.
  if (!versionAsked_ && app_->get_subcommands().empty()) {
    std::fprintf(stderr, "%s: no command given (commands: %s); see %s --help\n", name_.c_str(),
                 commandNames().c_str(), name_.c_str());
    return kUsageExitCode;
  }
  return std::nullopt;
}

std::string CommandLine::given() const {
  const std::vector<CLI::App*> given = app_->get_subcommands();
  return given.empty() ? std::string() : given.front()->get_name();
}

Action CommandLine::action() const {
  // --version wins over a subcommand given with it.
  if (versionAsked_) {
    return version_;
  }
  const std::vector<CLI::App*> given = app_->get_subcommands();
  // at() finds an entry for each subcommand, since addSubcommand() made one; it is an empty
  // function if runs() was never called.
  return given.empty() ? Action() : actions_.at(given.front());
}

}  // namespace vh::command
