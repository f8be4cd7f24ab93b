// vapora-host as a user runs it: the built command, the built plug-in folder,
// real files in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "imageio/image_io.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using vapora_test::CommandResult;
using vapora_test::Lines;
using vapora_test::ReadFile;

// Adds nothing to the shared fixture, but gives these tests a suite name of their own. Through it,
// host() runs vapora-host with one argument string, shell() runs a full shell line, and path()
// names a file in the test's folder.
class CommandTest : public vapora_test::HostCommandTest {};

TEST_F(CommandTest, InfoShowsThePluginItsTypeAndEveryParameter) {
  const CommandResult r = host("info");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("plugins/vapora/vapora.so"));
  EXPECT_THAT(r.out, HasSubstr("host version  2025100"));
  EXPECT_THAT(r.out, HasSubstr("node type     1063482 \"Vapora\", description XVapora"));
  // The expected text includes the column padding, so changing a column width in the info table
  // fails this test even when the values are right.
  EXPECT_THAT(r.out, HasSubstr("1002   VAPORA_BAND1_WIDTH         float     0.15"));
  EXPECT_THAT(r.out, HasSubstr("1010   VAPORA_BAND3_ENABLE        bool      false"));
  EXPECT_THAT(r.out, HasSubstr("5002   VAPORA_NOISE_CHILD_1024    int32     665"));
  // The two literals join into one string, so both gradient stops must stand side by side in this
  // order, one space apart.
  EXPECT_THAT(r.out, HasSubstr("6504   VAPORA_GRADIENT            gradient  0:0.098,0,0.42:2 "
                               "0.25:0.52,0.04,0.47:2"));
  EXPECT_THAT(r.out, HasSubstr("11003  VAPORA_BUTTON_HELP         button"));
}

// With no noise displacement and a linear black-to-white gradient, the
// sample is t x G with t = 3G x 0.33333: the band profile G shows exactly.
TEST_F(CommandTest, SamplePrintsExactColoursInTheOrderGiven) {
  // The gradient has a space between its stops, so it needs shell quotes to arrive as one
  // argument. The points are deliberately unsorted: centre, corner, then a point 0.05 left of the
  // centre.
  const CommandResult r = host(
      "sample --set VAPORA_NOISE_STRENGTH=0 --gradient '0:0,0,0:3 1:1,1,1:3' 0.5,0.5 0,0 "
      "0.45,0.5");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  // One profile value for each point, in the order given. The numerators of the first and last
  // differ by 0.05, the distance between those two points; the corner has no band at all.
  const double profiles[] = {0.0001 / 0.0751, 0.0, 0.0501 / 0.0751};
  for (std::size_t i = 0; i < 3; ++i) {
    double c[3];
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf %lf", &c[0], &c[1], &c[2]), 3) << lines[i];
    const double g = profiles[i];
    // For the third point g is about 0.66711, so t = 3g x 0.33333 is about 0.66710 and the colour
    // about 0.44503. The factor must stay 0.33333: a true third would miss by far more than the
    // tolerance below.
    const double expected = ((g + g + g) * 0.33333) * g;
    for (double component : c) {
      EXPECT_NEAR(component, expected, 1e-12 * (1.0 + expected)) << lines[i];
    }
  }
  // Compares the text itself, since sscanf would also accept spellings such as "0.0" or "-0".
  EXPECT_EQ(lines[1], "0 0 0");
}

// 2: the command line must change; 3: an input is broken or missing; 4: the
// output cannot be written. Scripts tell them apart by the code alone.
TEST_F(CommandTest, BadInputGivesOneLineAndTheExitCodeOfItsKind) {
  const std::string scene = path("broken.json");
  std::ofstream(scene) << "{ \"format\": \"vapora-scene\", ";
  fs::create_directory(path("folder.png"));
  const struct {
    std::string arguments;
    int exitCode;
  } cases[] = {
      {"sample 0.5,0.5 --set NO_SUCH_PARAMETER=1", 2},
      {"sample 0.5,0.5 --set 424242=1", 2},
      {"sample 0.5,0.5 --set VAPORA_SCALE=wide", 2},
      {"sample 0.5,0.5 --set VAPORA_ASPECT_MODE=1.5", 2},
      {"sample 0.5,0.5 --set VAPORA_BAND1_ENABLE=maybe", 2},
      {"sample 0.5,0.5 --gradient '0:1,1'", 2},
      {"render -o '" + path("a.png") + "' --size 0", 2},
      {"render -o '" + path("a.png") + "' --size 12x", 2},
      {"render -o '" + path("a.tiff") + "'", 2},
      {"render -o '" + path("a.png") + "' --threads -3", 2},
      {"press VAPORA_SCALE", 2},
      {"press VAPORA_BUTTON_ABOUT --node no-such-node", 2},
      {"editor --node 0/alpha", 2},
      {"sample '" + scene + "' 0.5,0.5", 3},
      {"sample - 0.5,0.5 < '" + scene + "'", 3},
      {"render - -o '" + path("a.png") + "' < /dev/null", 3},
      {"sample '" + path("missing.json") + "' 0.5,0.5", 3},
      {"--plugin '" + path("nowhere") + "' info", 3},
      {"render -o '" + path("no/such/folder/a.png") + "'", 4},
      {"render -o '" + path("folder.png") + "'", 4},
  };
  for (const auto& c : cases) {
    const CommandResult r = host(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
    EXPECT_THAT(r.err, StartsWith("vapora-host: ")) << c.arguments;
    EXPECT_EQ(Lines(r.err).size(), 1u) << c.arguments << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.arguments;
  }
  EXPECT_FALSE(fs::exists(path("a.png")));
  EXPECT_FALSE(fs::exists(path("a.tiff")));
}

// A scene on standard input ("-") is the scene file's twin for every command
// that takes one, and is named as such in its errors.
TEST_F(CommandTest, AnySceneMayComeFromStandardInput) {
  const std::string scene = path("scene.json");
  ASSERT_EQ(host("scene -o '" + scene + "' --set VAPORA_SCALE=1.5").exitCode, 0);
  const std::string point = "0.45,0.5";
  const CommandResult byName = host("sample '" + scene + "' " + point);
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  const CommandResult piped = host("sample - " + point + " < '" + scene + "'");
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, byName.out);

  ASSERT_EQ(host("render '" + scene + "' --size 24 -o '" + path("file.png") + "'").exitCode, 0);
  const CommandResult rendered =
      host("render - --size 24 -o '" + path("piped.png") + "' < '" + scene + "'");
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  EXPECT_EQ(ReadFile(path("piped.png")), ReadFile(path("file.png")));

  const CommandResult editor = host("editor - < '" + scene + "'");
  ASSERT_EQ(editor.exitCode, 0) << editor.err;
  EXPECT_EQ(editor.out, host("editor '" + scene + "'").out);

  std::ofstream(path("bad.json")) << R"({"format": "vapora-scene", "version": 7})";
  const CommandResult bad =
      host("render - -o '" + path("x.png") + "' < '" + path("bad.json") + "'");
  EXPECT_EQ(bad.exitCode, 3);
  EXPECT_THAT(bad.err, StartsWith("vapora-host: error: standard input: ")) << bad.err;
}

TEST_F(CommandTest, RenderWritesTheImageAndAFailedRenderKeepsTheOldOne) {
  const std::string out = path("out.png");
  CommandResult r = host("render -o '" + out + "' --size 160x96 --threads 4");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("160x96, 4 threads"));
  EXPECT_THAT(r.out, HasSubstr("samples/s"));
  std::string error;
  auto image = vh::img::ReadImage(out, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 160);
  EXPECT_EQ(image->height, 96);
  // Three channels because this scene has no alpha copy; with one, the render has four, as tested
  // further down.
  EXPECT_EQ(image->channels, 3);

  const std::string before = ReadFile(out);
  // The output path is good and only the setting is bad, so the unchanged bytes show that a failed
  // command leaves an existing image alone.
  r = host("render -o '" + out + "' --set VAPORA_SCALE=big");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(ReadFile(out), before);
}

// When the system refuses render threads (the fault switch stands in for a
// process at its thread limit), the render goes on with the workers that did
// start, or on the command's own thread, and writes the same image.
TEST_F(CommandTest, ARenderWithoutTheThreadsItAskedForWritesTheSameImage) {
  const std::string options = " --size 160x96 --threads 6 --set VAPORA_ROTATION=0.4 -o '";
  const CommandResult full = host("render" + options + path("full.exr") + "'");
  ASSERT_EQ(full.exitCode, 0) << full.err;
  EXPECT_THAT(full.out, HasSubstr("6 threads"));
  const std::string want = ReadFile(path("full.exr"));
  for (const auto& [given, shown] : {std::pair{"0", "1 thread,"}, std::pair{"2", "2 threads"}}) {
    const std::string out = path(std::string("refused-") + given + ".exr");
    const CommandResult r = shell(std::string("VAPORA_THREAD_FAULT=") + given + " " +
                                  vapora_test::HostLine("render" + options + out + "'"));
    ASSERT_EQ(r.exitCode, 0) << given << ": " << r.err;
    EXPECT_THAT(r.out, HasSubstr(shown)) << given;
    EXPECT_EQ(ReadFile(out), want) << given;
  }
}

// The sheet's PNG encoder asks for all six threads whatever the cells'
// renders got, so the refusal falls on it: it encodes on the threads that
// started, or on the command's own, and writes the same bytes.
TEST_F(CommandTest, APngEncodedWithoutTheThreadsItAskedForHasTheSameBytes) {
  const std::string options =
      "sweep --cell 256 --vary VAPORA_SCALE=1:2:4 --bits 16 --threads 6 -q -o '";
  // The reference sheet, made without the fault switch. Both refused runs must match it byte for
  // byte, so how the encoder divides its work must not show in the compressed data.
  const CommandResult full = host(options + path("full.png") + "'");
  ASSERT_EQ(full.exitCode, 0) << full.err;
  const std::string want = ReadFile(path("full.png"));
  for (const char* given : {"0", "2"}) {
    const std::string out = path(std::string("refused-") + given + ".png");
    const CommandResult r = shell(std::string("VAPORA_THREAD_FAULT=") + given + " " +
                                  vapora_test::HostLine(options + out + "'"));
    ASSERT_EQ(r.exitCode, 0) << given << ": " << r.err;
    EXPECT_EQ(ReadFile(out), want) << given;
  }
}

TEST_F(CommandTest, SceneFilesRoundTripThroughTheCommand) {
  const std::string first = path("first.json");
  const std::string second = path("second.json");
  // Sets one parameter by name and one by number, so both forms have to survive the trip through
  // the file.
  ASSERT_EQ(host("scene -o '" + first + "' --set VAPORA_ROTATION=0.1 --set 1021=-0.25").exitCode,
            0);
  ASSERT_EQ(host("scene '" + first + "' -o '" + second + "'").exitCode, 0);
  // Equal bytes show that reading and rewriting is stable, but a setting lost in both files would
  // pass. The samples below catch that by comparing with the same settings given directly.
  EXPECT_EQ(ReadFile(first), ReadFile(second));
  const CommandResult r = host("sample '" + second + "' 0.3,0.6");
  const CommandResult direct = host("sample --set VAPORA_ROTATION=0.1 --set 1021=-0.25 0.3,0.6");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, direct.out);
}

// The alpha copy as a new user meets it: press, look at the copy in the
// editor, render with alpha.
TEST_F(CommandTest, AlphaCopyShowsInTheEditorAndTheRender) {
  const std::string scene = path("s.json");
  CommandResult r = host("press VAPORA_BUTTON_ALPHA_COPY -o '" + scene + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("alpha channel: 0/alpha"));

  r = host("editor '" + scene + "' --node 0/alpha --json");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto editor = nlohmann::json::parse(r.out);
  // Collected by name because the checks below need two particular parameters; at() throws if one
  // is not listed, which fails the test.
  std::map<std::string, bool> enabled;
  for (const auto& p : editor) {
    enabled[p.at("name").get<std::string>()] = p.at("enabled").get<bool>();
    EXPECT_TRUE(p.contains("id") && p.contains("label") && p.contains("type") &&
                p.contains("value"));
  }
  // On the copy the gain can be edited and the copy button is off; on the original node, read next
  // without --node, the gain is off.
  EXPECT_TRUE(enabled.at("VAPORA_ALPHA_GAIN"));
  EXPECT_FALSE(enabled.at("VAPORA_BUTTON_ALPHA_COPY"));

  r = host("editor '" + scene + "' --json");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& p : nlohmann::json::parse(r.out)) {
    if (p.at("name") == "VAPORA_ALPHA_GAIN") {
      EXPECT_FALSE(p.at("enabled").get<bool>());
    }
  }

  const std::string image = path("a.png");
  r = host("render '" + scene + "' -o '" + image + "' --size 32");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("with alpha"));
  std::string error;
  auto rgba = vh::img::ReadImage(image, error);
  ASSERT_TRUE(rgba) << error;
  // Must stop the test on failure, since channel index 3, read below, exists only in a
  // four-channel image.
  ASSERT_EQ(rgba->channels, 4);
  // Outside the pattern's disc the alpha shader is black: transparent.
  EXPECT_EQ(rgba->get(0, 0, 3), 0.0);
}

TEST_F(CommandTest, PressReportsTheAboutBoxAndTheHelpDocument) {
  CommandResult r = host("press VAPORA_BUTTON_ABOUT");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("pressed About (VAPORA_BUTTON_ABOUT)\nmessage box (OK, exclamation "
                               "icon):\nVapora Shader v1.0, June 2025\n"));
  r = host("press 11003");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("asked the system to open: "));
  EXPECT_THAT(r.out, HasSubstr("plugins/vapora/vaporashader.pdf"));
}

}  // namespace

namespace {

// --frame-aspect sets exactly what its recipe sets, and on any frame the
// pattern (without noise, unrotated) is round about the frame's centre: the
// pixel k right and m down of it matches the one m right and k down.
TEST_F(CommandTest, FrameAspectKeepsARoundPatternRoundOnAnyFrame) {
  const struct {
    int width, height;
    std::string recipe;
  } frames[] = {
      {160, 90,
       "--set VAPORA_ASPECT_MODE=1 --set VAPORA_ASPECT=1.7777777777777777 --set "
       "VAPORA_OFFSET_U=0.38888888888888884"},
      {90, 160,
       "--set VAPORA_ASPECT_MODE=1 --set VAPORA_ASPECT=0.5625 --set VAPORA_OFFSET_U=-0.21875"},
      {64, 64, "--set VAPORA_ASPECT_MODE=1 --set VAPORA_ASPECT=1 --set VAPORA_OFFSET_U=0"},
  };
  const std::string ext = vh::img::OpenExrAvailable() ? ".exr" : ".png --bits 16";
  for (const auto& f : frames) {
    const std::string size = std::to_string(f.width) + "x" + std::to_string(f.height);
    SCOPED_TRACE(size);
    const std::string common = "render -q --size " + size + " --set VAPORA_NOISE_STRENGTH=0 -o ";
    ASSERT_EQ(host(common + "'" + path("fit") + "'" + ext + " --frame-aspect").exitCode, 0);
    ASSERT_EQ(host(common + "'" + path("recipe") + "'" + ext + " " + f.recipe).exitCode, 0);
    const std::string suffix = ext.substr(0, 4);
    std::string error;
    const auto fit = vh::img::ReadImage(path("fit" + suffix), error);
    const auto recipe = vh::img::ReadImage(path("recipe" + suffix), error);
    ASSERT_TRUE(fit && recipe) << error;
    EXPECT_EQ(fit->samples, recipe->samples);
    const int cx = f.width / 2;
    const int cy = f.height / 2;
    const int reach = std::min(cx, cy);
    for (int k = 0; k < reach; k += 3) {
      for (int m = 0; m < reach; m += 5) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(fit->get(cx + k, cy + m, c), fit->get(cx + m, cy + k, c), 2e-5)
              << k << "," << m;
          EXPECT_NEAR(fit->get(cx + k, cy + m, c), fit->get(cx - 1 - k, cy - 1 - m, c), 2e-5);
        }
      }
    }
  }
  // The option sets Aspect Mode and Aspect Ratio; a --set of either is refused.
  const CommandResult twice =
      host("render -q --frame-aspect --set 'VAPORA_ASPECT=2' -o '" + path("x.png") + "'");
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_THAT(twice.err, HasSubstr("--frame-aspect sets Aspect Mode and Aspect Ratio"));
}

}  // namespace

namespace {

// -q: nothing at all on success; the default: one summary line with the
// whole time and each phase; -v: a line per phase as well, on standard error.
TEST_F(CommandTest, QuietSaysNothingAndVerboseNamesEachPhase) {
  const std::string out = " -o '" + path("p.png") + "' --size 32";
  const CommandResult quiet = host("render -q" + out);
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");
  const CommandResult plain = host("render" + out);
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_THAT(plain.out,
              testing::MatchesRegex(".*p.png: 32x32, [0-9]+ threads?, [0-9.]+ s \\(start-up "
                                    "[0-9.]+ s, sampling [0-9.]+ s, writing [0-9.]+ "
                                    "s\\), [0-9]+ samples/s\n"));
  EXPECT_EQ(plain.err, "");
  const CommandResult verbose = host("render -v" + out);
  ASSERT_EQ(verbose.exitCode, 0);
  EXPECT_THAT(verbose.err, testing::MatchesRegex("start-up +[0-9.]+ s\nsampling +[0-9.]+ s\n"
                                                 "writing +[0-9.]+ s\n"));
  // --timings is asked for by name, so -q keeps it (bench --commands reads it).
  const CommandResult timed = host("render -q --timings" + out);
  EXPECT_THAT(timed.out, StartsWith("timings: start-up "));
  EXPECT_EQ(Lines(timed.out).size(), 1u);
}

}  // namespace
