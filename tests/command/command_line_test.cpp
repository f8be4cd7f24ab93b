// The command line as users type it: options before or after positionals,
// global options after the subcommand, typos answered with what was meant,
// parameters by any spelling the editor shows, and every mistake one line on
// stderr with exit code 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/host_command.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using vapora_test::CommandResult;
using vapora_test::Lines;

// Adds to the host command fixture a single check shared by the tests of bad input, so that each
// of them need only state the text it expects.
class CommandLine : public vapora_test::HostCommandTest {
 protected:
  // The one line a bad command line gives, after checking that it is one.
  std::string mistake(const std::string& arguments) const {
    const CommandResult r = host(arguments);
    // Expectations and not assertions, because a fatal assertion can only stand in a function that
    // returns void. The line is returned even when one of them fails, and the caller's own match
    // is still reported.
    EXPECT_EQ(r.exitCode, 2) << arguments;
    EXPECT_EQ(r.out, "") << arguments;
    EXPECT_EQ(Lines(r.err).size(), 1u) << arguments << "\n" << r.err;
    EXPECT_THAT(r.err, StartsWith("vapora-host: ")) << arguments;
    return r.err;
  }
};

TEST_F(CommandLine, OptionsAndPositionalsMixInAnyOrder) {
  // Several of the runs below read this scene file, so the test stops here if it cannot be
  // written.
  ASSERT_EQ(host("scene -o " + quoted("s.json")).exitCode, 0);
  const std::string scene = quoted("s.json");
  // Each pair holds the same words in two orders. The second also swaps two different --set
  // options, whose order must not matter.
  const struct {
    std::string a;
    std::string b;
  } sameRuns[] = {
      {"sample --set VAPORA_SCALE=2 0.5,0.5 0.3,0.6",
       "sample 0.5,0.5 0.3,0.6 --set VAPORA_SCALE=2"},
      {"sample --set VAPORA_SCALE=2 --set VAPORA_ROTATION=1 " + scene + " 0.3,0.6",
       "sample " + scene + " 0.3,0.6 --set VAPORA_ROTATION=1 --set VAPORA_SCALE=2"},
      {"--plugin '" VAPORA_TEST_PLUGIN_DIR "' sample 0.3,0.6",
       "sample 0.3,0.6 --plugin '" VAPORA_TEST_PLUGIN_DIR "'"},
      {"render --set VAPORA_SCALE=2 " + scene + " --size 8 -o -",
       "render -o - " + scene + " --size 8 --set VAPORA_SCALE=2"},
      {"editor --set VAPORA_SCALE=2 " + scene + " --json",
       "editor --json " + scene + " --set VAPORA_SCALE=2"},
  };
  for (const auto& run : sameRuns) {
    SCOPED_TRACE(run.a);
    const CommandResult a = host(run.a);
    const CommandResult b = host(run.b);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    // Needed beside the comparison, since two runs that both printed nothing would be equal as
    // well.
    EXPECT_FALSE(a.out.empty());
  }
  // Bench is checked by its rows instead of against a second order. Repeated --sizes options add
  // up and a single number means a square, so 8,4x2 and then 6 must give three rows.
  const CommandResult bench =
      host("bench --threads 1 " + scene + " --sizes 8,4x2 --sizes 6 --repeat 1 -q");
  ASSERT_EQ(bench.exitCode, 0) << bench.err;
  // The space after each size ends it, so that 4x2 cannot be found in a longer size such as 4x20.
  for (const char* row : {"8x8 ", "4x2 ", "6x6 "}) {
    EXPECT_THAT(bench.out, HasSubstr(row));
  }
}

TEST_F(CommandLine, VersionNamesTheCommandAndThePlugin) {
  const CommandResult r = host("--version");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = Lines(r.out);
  // Fatal, because the lines are indexed just below.
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // Only the major version is pinned, so a minor release does not break the test.
  EXPECT_THAT(lines[0], StartsWith("vapora-host 1."));
  EXPECT_THAT(lines[1], StartsWith("plug-in net.vapora.shader 1."));
  EXPECT_THAT(lines[1], HasSubstr("plugins/vapora/vapora.so"));

  // Without a plug-in the command still prints its own version, then reports the plug-in in one
  // line. The exit code is 3, apart from the 2 that a mistyped command line gives.
  const CommandResult missing = host("--version --plugin '" + path("nowhere") + "'");
  EXPECT_EQ(missing.exitCode, 3);  // the plug-in is an input
  EXPECT_THAT(missing.out, StartsWith("vapora-host 1."));
  EXPECT_EQ(Lines(missing.err).size(), 1u);
}

TEST_F(CommandLine, MistakesNameTheWordFirstAndSuggestWhatWasMeant) {
  // Each line is matched as a part of the message. Where it runs from the bad word straight on to
  // the help hint, as for 'frobnicate', it also proves that no suggestion was made, and a closing
  // newline proves that nothing follows.
  const struct {
    std::string arguments;
    std::string line;
  } cases[] = {
      {"",
       "vapora-host: usage: vapora-host COMMAND [OPTIONS]; commands: info, render, sample, "
       "scene, editor, press, bench, sweep; see vapora-host --help\n"},
      {"--plugin '" VAPORA_TEST_PLUGIN_DIR "'", "vapora-host: no command given"},
      {"frobnicate", "vapora-host: unknown command 'frobnicate'; see vapora-host --help\n"},
      {"rendr -o " + quoted("x.png"),
       "vapora-host: unknown command 'rendr' (did you mean 'render'?); see vapora-host --help\n"},
      {"render --ouput " + quoted("x.png"),
       "vapora-host: unknown option '--ouput' (did you mean '--output'?); "
       "see vapora-host render --help\n"},
      {"render -o " + quoted("x.png") + " --quite",
       "unknown option '--quite' (did you mean '--quiet'?)"},
      {"render -o " + quoted("x.png") + " --sise=8",
       "unknown option '--sise' (did you mean '--size'?)"},
      {"--plugn x info", "unknown option '--plugn' (did you mean '--plugin'?)"},
      {"info --frobnicate", "unknown option '--frobnicate'; see vapora-host info --help\n"},
      {"info extra", "unexpected argument 'extra'; see vapora-host info --help\n"},
      {"render", "render needs -o FILE: an image file (.png or .exr), or - for standard output\n"},
      {"sample 0.5,0.5 --set VAPORA_SCAL=2",
       "error: unknown parameter 'VAPORA_SCAL' (did you mean 'VAPORA_SCALE'?)\n"},
      {"sample 0.5,0.5 --set 'Noise Strenght=2'",
       "unknown parameter 'Noise Strenght' (did you mean 'Noise Strength'?)"},
      {"sample 0.5,0.5 --set Width=2",
       "'Width' is the label of 4 parameters; name one: "
       "VAPORA_BAND1_WIDTH, VAPORA_BAND2_WIDTH"},
      {"sweep -o " + quoted("x.png") + " --vary VAPORA_SCAEL=0:1:2",
       "error: --vary: unknown parameter 'VAPORA_SCAEL' (did you mean 'VAPORA_SCALE'?)"},
      {"press VAPORA_BUTTON_ABUOT",
       "unknown button 'VAPORA_BUTTON_ABUOT' (did you mean "
       "'VAPORA_BUTTON_ABOUT'?)"},
      {"--language fr-FR info", "--language fr-FR: the plug-in's string tables are de-DE, en-US"},
      {"bench --threads 1,x", "--threads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The helper also checks the exit code, the empty standard output and the single line, so the
    // table holds only wording.
    EXPECT_THAT(mistake(c.arguments), HasSubstr(c.line));
  }
  // Outputs are named in the folder: a mistake leaves nothing there, not even
  // a temporary.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "stderr.txt");
  }
}

TEST_F(CommandLine, ParametersGoByAnySpellingTheUserSees) {
  // The reference run. Its 0.25 differs from the default strength of 0.2, so a spelling that was
  // accepted but ignored would sample with another strength than this run.
  const CommandResult exact = host("sample 0.3,0.6 --set VAPORA_NOISE_STRENGTH=0.25");
  ASSERT_EQ(exact.exitCode, 0) << exact.err;
  // The last spelling is the parameter's numeric id. A label with a space is quoted together with
  // its value, or the shell would split it into two arguments.
  for (const std::string setting :
       {"vapora_noise_strength=0.25", "Vapora_Noise_Strength=0.25", "'Noise Strength=0.25'",
        "'noise strength=0.25'", "5000=0.25"}) {
    SCOPED_TRACE(setting);
    const CommandResult r = host("sample 0.3,0.6 --set " + setting);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, exact.out);
  }
  // German labels with the German tables, and buttons by their labels.
  const CommandResult german = host("--language de-DE sample 0.3,0.6 --set 'Rauschstärke=0.25'");
  ASSERT_EQ(german.exitCode, 0) << german.err;
  // The language changes the label alone: the German run must print the same samples, byte for
  // byte.
  EXPECT_EQ(german.out, exact.out);
  // Buttons follow the same rule as parameters: a label in lower case is enough.
  const CommandResult about = host("press about");
  ASSERT_EQ(about.exitCode, 0) << about.err;
  EXPECT_THAT(about.out, HasSubstr("message box"));
}

TEST_F(CommandLine, TheEditorShowsValuesAsTheHostsEditorDoes) {
  const CommandResult r = host(
      "editor --json --set VAPORA_ROTATION=1.57 --set VAPORA_ASPECT_MODE=1 "
      "--set VAPORA_BAND3_ENABLE=true");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Keyed by name so that the checks do not depend on the order in which the editor lists its
  // parameters.
  std::map<std::string, nlohmann::json> byName;
  for (const auto& p : nlohmann::json::parse(r.out)) {
    byName[p.at("name").get<std::string>()] = p;
  }
  // The value stays as stored while the shown text is what a user reads: 1.57 radians is 89.954
  // degrees, shown with two decimals. Band 4, the gradient mode and the scale are not set on the
  // command line, so their rows check the defaults.
  const struct {
    const char* name;
    nlohmann::json value;
    const char* shown;
  } cases[] = {
      {"VAPORA_ROTATION", 1.57, "89.95\u00B0"}, {"VAPORA_ASPECT_MODE", 1, "Custom"},
      {"VAPORA_BAND3_ENABLE", true, "on"},      {"VAPORA_BAND4_ENABLE", false, "off"},
      {"VAPORA_GRADIENT_MODE", 0, "Bands"},     {"VAPORA_SCALE", 1.0, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A name missing from the output makes at() throw, which fails the test instead of comparing
    // against an empty value.
    EXPECT_EQ(byName.at(c.name).at("value"), c.value);
    EXPECT_EQ(byName.at(c.name).at("shown"), c.shown);
  }
  const CommandResult table = host("editor --set VAPORA_ROTATION=1.57 --set VAPORA_ASPECT_MODE=1");
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // The runs of spaces are part of the expectation: they pin the widths of the table's columns.
  EXPECT_THAT(table.out, HasSubstr("Rotation                 float     yes      89.95\u00B0"));
  EXPECT_THAT(table.out, HasSubstr("Aspect Mode              int32     yes      Custom"));

  // The language has to reach the editor's table as well as the parsing of --set.
  const CommandResult german = host("editor --language de-DE");
  ASSERT_EQ(german.exitCode, 0) << german.err;
  EXPECT_THAT(german.out, HasSubstr("Rauschstärke"));
}

TEST_F(CommandLine, EveryCommandsHelpEndsWithExamples) {
  // The same eight commands that the usage line lists in the test of mistakes. A new command has
  // to be added here by hand to be covered.
  for (const char* command :
       {"info", "render", "sample", "scene", "editor", "press", "bench", "sweep"}) {
    SCOPED_TRACE(command);
    const CommandResult r = host(std::string(command) + " --help");
    // Not fatal, so that one command's failure does not hide the results of those after it.
    EXPECT_EQ(r.exitCode, 0);
    // The text runs on into the next line, so a bare heading with no example under it fails.
    EXPECT_THAT(r.out, HasSubstr("Examples:\n  vapora-host "));
    // The plug-in option belongs to every command, so each command's help must name it.
    EXPECT_THAT(r.out, HasSubstr("--plugin PATH"));
  }
}

}  // namespace
