// vapora-host editor --picture: the picture shows exactly what the editor
// listing says, in either language: every group and label in order, each
// value as the editor shows it, and grey text exactly where a parameter is
// disabled; the file the command writes is that very picture.
#include "command/editor_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/session.h"
#include "command/text_label.h"
#include "imageio/image_io.h"
#include "support/host_command.h"

namespace {

using ::testing::HasSubstr;
using vapora_test::HostCommandTest;
using vapora_test::Lines;

// Checks one editor state from several sides: the text listing, the JSON listing, a picture drawn
// inside the test, and the file the command writes. The fixture turns each case into one command
// line, and the test hands the same scene, node and settings to an in-process session, so both
// routes must describe the same node. For the alpha case the scene file is made during set-up,
// because the command line and the session both read it. A second fixture covers refused requests,
// their exit codes and the files they must leave alone.
struct PictureCase {
  const char* name;
  const char* language;
  std::string scene;  // "alpha" for the default scene after Copy to Alpha Channel
  std::string node;
  std::vector<std::string> settings;
  int scale;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PictureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PictureCase& pictureCase, std::ostream* out) {
  *out << pictureCase.name;
}

// The defaults, and the settings that change the most labels and enablings.
const PictureCase kPictures[] = {
    {"DefaultsInEnglish", "en-US", "", "", {}, 1},
    {"DefaultsInGerman", "de-DE", "", "", {}, 2},
    {"RadialWithEveryBandInGerman",
     "de-DE",
     "",
     "",
     {"VAPORA_GRADIENT_MODE=1", "VAPORA_BAND3_ENABLE=true", "VAPORA_BAND4_ENABLE=true",
      "VAPORA_ASPECT_MODE=1"},
     1},
    {"TheCopyInTheAlphaChannel", "en-US", "alpha", "0/alpha", {"VAPORA_BAND2_ENABLE=false"}, 2},
};

class EditorPictureTest : public HostCommandTest,
                          public ::testing::WithParamInterface<PictureCase> {
 protected:
  // The base set-up goes first, since it creates the folder alpha.json is written to. A failed
  // ASSERT here also keeps the test body from running, so no case goes on without its scene.
  void SetUp() override {
    HostCommandTest::SetUp();
    if (GetParam().scene == "alpha") {
      const auto made = host("press VAPORA_BUTTON_ALPHA_COPY -o " + quoted("alpha.json"));
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
  }
  // Unquoted, unlike the path in arguments(): this one goes straight to PrepareNode and no shell
  // strips quotes from it. Empty stands for the default scene.
  std::string scenePath() const { return GetParam().scene.empty() ? "" : path("alpha.json"); }
  // The case's arguments of the editor command.
  std::string arguments() const {
    const PictureCase& c = GetParam();
    // The language comes before the command word, the scene and options after it. The alpha case
    // ends as: --language en-US editor, the quoted alpha.json, --node 0/alpha --set
    // VAPORA_BAND2_ENABLE=false.
    std::string line = std::string("--language ") + c.language + " editor";
    if (!c.scene.empty()) {
      line += " " + quoted("alpha.json");
    }
    if (!c.node.empty()) {
      line += " --node " + c.node;
    }
    // Settings are passed to the shell unquoted, so a new case must not use spaces or shell
    // characters in them.
    for (const std::string& setting : c.settings) {
      line += " --set " + setting;
    }
    return line;
  }
};

// Reads the first channel only, which is enough for grey text. The column right and the row top +
// height are excluded, and an empty area gives 0.
double Brightest(const vh::img::ImageBuffer& image, int right, int top, int height) {
  double brightest = 0.0;
  for (int y = top; y < top + height; ++y) {
    for (int x = 0; x < right; ++x) {
      brightest = std::max(brightest, image.get(x, y, 0));
    }
  }
  return brightest;
}

TEST_P(EditorPictureTest, ShowsWhatTheEditorListsAndGreysOutWhatItDisables) {
  const PictureCase& c = GetParam();
  const auto listing = host(arguments());
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  const auto json = host(arguments() + " --json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto parameters = nlohmann::json::parse(json.out);

  // Must use the case's language as arguments() does, or every label would differ from the
  // listing.
  vh::command::Session session(VAPORA_TEST_PLUGIN_DIR, c.language);
  VhNode* node = vh::command::PrepareNode(session, {scenePath(), c.node, c.settings, ""});
  const vh::command::LabelFont regular(vh::command::DefaultLabelFont());
  // The pixel comparison at the end also depends on the fonts: the command is run without --font,
  // so its defaults have to match this pair.
  const vh::command::LabelFont bold("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  const vh::command::EditorPicture picture =
      vh::command::DrawEditorPicture(session, node, {regular, bold}, c.scale);

  std::vector<std::string> listedGroups;
  for (const std::string& line : Lines(listing.out)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test; substr(3) then drops the marker.
    if (line.rfind("-- ", 0) == 0) {
      listedGroups.push_back(line.substr(3));
    }
  }
  std::vector<std::string> drawnGroups;
  // Index into the JSON parameters. It moves on for parameter entries and not for group headings,
  // which the JSON array is not matched against.
  std::size_t next = 0;
  for (const vh::command::DrawnEntry& entry : picture.entries) {
    if (entry.group) {
      drawnGroups.push_back(entry.label);
      continue;
    }
    // Has to be fatal: indexing a const JSON array past its end is undefined.
    ASSERT_LT(next, parameters.size()) << "the picture shows more than the editor lists";
    const auto& listed = parameters[next++];
    SCOPED_TRACE(listed.dump());
    EXPECT_EQ(entry.id, listed["id"].get<int>());
    EXPECT_EQ(entry.label, listed["label"].get<std::string>());
    const std::string type = listed["type"].get<std::string>();
    // For gradients and buttons the drawn value is not compared with the listing; their id, label
    // and greying still are.
    if (type != "gradient" && type != "button") {
      EXPECT_EQ(entry.value, listed["shown"].get<std::string>());
    }
    EXPECT_EQ(entry.greyed, !listed["enabled"].get<bool>());
    // Labels in full light grey, disabled ones in dim grey and nothing brighter.
    const double brightest = Brightest(picture.image, picture.labelColumn, entry.top, entry.height);
    // The limits leave a gap: a label whose brightest pixel is 0.6 fails either way. Stopping at
    // labelColumn keeps the values beside the label out of the measurement.
    if (entry.greyed) {
      EXPECT_LT(brightest, 0.5);
    } else {
      EXPECT_GT(brightest, 0.8);
    }
  }
  // The loop runs over drawn entries, so parameters missing at the end of the picture show up only
  // here.
  EXPECT_EQ(next, parameters.size()) << "the editor lists more than the picture shows";
  EXPECT_EQ(drawnGroups, listedGroups);

  // The command writes that same picture.
  const auto drawn = host(arguments() + " --scale " + std::to_string(c.scale) + " --picture " +
                          quoted("editor.png"));
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  std::string error;
  const auto file = vh::img::ReadImage(path("editor.png"), error);
  ASSERT_TRUE(file.has_value()) << error;
  // The drawn picture is reduced to 8 bits before comparing, as otherwise rounding alone would
  // make its samples differ from those of the file.
  const vh::img::ImageBuffer expected =
      vh::img::Converted(picture.image, vh::img::SampleType::UInt8);
  // Sizes are settled first because the loop reads the file at the expected picture's coordinates.
  ASSERT_EQ(file->width, expected.width);
  ASSERT_EQ(file->height, expected.height);
  // Differences are counted and checked once, so a wrong picture gives one failure and not one per
  // sample.
  int differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        differing += file->get(x, y, ch) != expected.get(x, y, ch) ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, EditorPictureTest, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

class EditorPictureInput : public HostCommandTest {};

// Exit code 2 answers bad arguments, 3 a font file that is not there, and 4 an output file that -n
// protects.
TEST_F(EditorPictureInput, BadRequestsGetOneLineAndTheirExitCodeAndWriteNothing) {
  const struct {
    std::string arguments;
    std::string says;
    int exitCode;
  } refused[] = {
      {"--picture " + quoted("e.exr"), "the picture is a .png file", 2},
      {"--picture " + quoted("e.png") + " --scale 0", "--scale must be 1 to 4", 2},
      {"--picture " + quoted("e.png") + " --scale 5", "--scale must be 1 to 4", 2},
      {"--picture " + quoted("e.png") + " --json", "exclude each other", 2},
      {"--picture " + quoted("e.png") + " --font " + quoted("none.ttf"), "none.ttf", 3},
      {"--picture " + quoted("e.png") + " --set VAPORA_NOPE=1", "VAPORA_NOPE", 2},
  };
  // All requests share one folder, so an e.png left by one of them would also fail those after it.
  for (const auto& r : refused) {
    const auto result = host("editor " + r.arguments);
    EXPECT_EQ(result.exitCode, r.exitCode) << r.arguments;
    EXPECT_THAT(result.err, HasSubstr(r.says)) << r.arguments;
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_FALSE(std::filesystem::exists(path("e.png"))) << r.arguments;
  }
  // With -n an existing file must survive: the text written here has to be read back unchanged.
  write("kept.png", "mine");
  const auto kept = host("editor -n --picture " + quoted("kept.png"));
  EXPECT_EQ(kept.exitCode, 4);
  EXPECT_EQ(read("kept.png"), "mine");
}

}  // namespace
