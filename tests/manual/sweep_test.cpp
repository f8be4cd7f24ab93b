// vapora-host sweep: every cell of a contact sheet is exactly the render of
// its settings, each carries a label, and bad input is refused in one line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command/command_error.h"
#include "command/session.h"
#include "command/sweep_axis.h"
#include "command/sweep_sheet.h"
#include "command/text_label.h"
#include "imageio/image_io.h"
#include "support/host_command.h"

namespace {

using ::testing::HasSubstr;
using vapora_test::HostCommandTest;

// Compares contact sheets made by the sweep command with separate renders of the same settings,
// pixel for pixel. For each case the test writes the scene it needs, runs the sweep, computes the
// sheet's layout in-process with the default label font, and uses that layout to cut out every
// cell and its label strip. The layout has to agree with the sheet's size before any region is
// read. Further tests cover refused command lines, and the values and labels an axis yields when
// it is parsed directly through a shared session.
constexpr int kCellWidth = 40;  // not square, so a swapped side shows
// Both sizes are also spelled out as 40x32 in the sweep and render command lines below, so a
// change has to be made in all of these places.
constexpr int kCellHeight = 32;

// The position in cells is the cell number k used for the layout. The column count must be what
// the sweep really produces, because PlanSheet gets it from here and not from the command.
struct SheetCase {
  const char* name;
  std::string sweep;  // "{scene}" stands for the alpha-channel scene
  std::string title;
  int columns;
  std::vector<std::string> cells;  // render arguments of each cell, row by row
};

// Lets GoogleTest print the case by name; it is found through the namespace of SheetCase.
void PrintTo(const SheetCase& sheetCase, std::ostream* out) {
  *out << sheetCase.name;
}

const SheetCase kSheets[] = {
    {"StripWithoutTitle",
     "--vary VAPORA_NOISE_STRENGTH=0:1:3",
     "",
     3,
     {"--set VAPORA_NOISE_STRENGTH=0", "--set VAPORA_NOISE_STRENGTH=0.5",
      "--set VAPORA_NOISE_STRENGTH=1"}},
    {"WrappedStripOverBaseSettings",
     "--columns 2 --vary VAPORA_BAND1_WIDTH=0:0.4:3 --set VAPORA_NOISE_STRENGTH=0",
     "Width",
     2,
     {"--set VAPORA_NOISE_STRENGTH=0 --set VAPORA_BAND1_WIDTH=0",
      "--set VAPORA_NOISE_STRENGTH=0 --set VAPORA_BAND1_WIDTH=0.2",
      "--set VAPORA_NOISE_STRENGTH=0 --set VAPORA_BAND1_WIDTH=0.4"}},
    {"GridFirstAcrossSecondDown",
     "--vary VAPORA_SCALE=0.5:1.5:2 --vary VAPORA_BAND2_ENABLE=0:1:2",
     "A title long enough that it needs two lines",
     2,
     {"--set VAPORA_BAND2_ENABLE=false --set VAPORA_SCALE=0.5",
      "--set VAPORA_BAND2_ENABLE=false --set VAPORA_SCALE=1.5",
      "--set VAPORA_BAND2_ENABLE=true --set VAPORA_SCALE=0.5",
      "--set VAPORA_BAND2_ENABLE=true --set VAPORA_SCALE=1.5"}},
    {"ItemsAcrossAListOfDegreesDown",
     "--vary 'Gradient Mode' --vary Rotation=0,90",
     "Modes",
     2,
     {"--set VAPORA_GRADIENT_MODE=0 --set VAPORA_ROTATION=0",
      "--set VAPORA_GRADIENT_MODE=1 --set VAPORA_ROTATION=0",
      "--set VAPORA_GRADIENT_MODE=0 --set VAPORA_ROTATION=1.5707963267948966",
      "--set VAPORA_GRADIENT_MODE=1 --set VAPORA_ROTATION=1.5707963267948966"}},
    {"AlphaChannelOfAScene",
     "{scene} --node 0/alpha --channel 7 --vary VAPORA_ALPHA_GAIN=0:2:2",
     "Alpha Gain",
     2,
     {"{scene} --node 0/alpha --channel 7 --set VAPORA_ALPHA_GAIN=0",
      "{scene} --node 0/alpha --channel 7 --set VAPORA_ALPHA_GAIN=2"}},
    // Each cell copies the whole material: the layer shaders link the node
    // and one another beside it in the material's list, one of them twice.
    {"NodeLinkedTwiceThroughLayersBesideIt",
     "{layers} --vary VAPORA_SCALE=0.5:1.5:3",
     "Scale",
     3,
     {"{layers} --set VAPORA_SCALE=0.5", "{layers} --set VAPORA_SCALE=1",
      "{layers} --set VAPORA_SCALE=1.5"}},
    // A material too large to copy for each cell: the cells take their values
    // on the scene's own node, one after the other.
    {"LayersInAMaterialTooLargeToCopy",
     "{large} --vary VAPORA_NOISE_STRENGTH=0,1",
     "Noise",
     2,
     {"{large} --set VAPORA_NOISE_STRENGTH=0", "{large} --set VAPORA_NOISE_STRENGTH=1"}},
};

// The colour channel links a layer shader that links another one twice, which
// links the Vapora node; extraShaders idle noise shaders follow in the list.
std::string LayerScene(int extraShaders) {
  // The three shaders are listed so that each one comes before those that link it: vapora, shared,
  // root. Root holds two layers that both link shared, with the values 0.5 and 0.25, so the node
  // is reached by two paths.
  std::string shaders =
      R"({"ref": "vapora", "type": 1063482},)"
      R"({"ref": "shared", "type": 1011123, "layers": [{"kind": 2, "parameters": [)"
      R"({"id": 2002, "type": "link", "value": "vapora"}, {"id": 2003, "type": "float", "value": 0.75}]}]},)"
      R"({"ref": "root", "type": 1011123, "layers": [)"
      R"({"kind": 2, "parameters": [{"id": 2002, "type": "link", "value": "shared"}, {"id": 2003, "type": "float", "value": 0.5}]},)"
      R"({"kind": 2, "parameters": [{"id": 2002, "type": "link", "value": "shared"}, {"id": 2003, "type": "float", "value": 0.25}]}]})";
  // Each addition starts with its own comma because the list already has entries; with 0 extra
  // shaders the JSON stays valid and unchanged. The running number keeps every ref distinct.
  for (int k = 0; k < extraShaders; ++k) {
    shaders += R"(,{"ref": "noise )" + std::to_string(k) + R"(", "type": 1011116})";
  }
  // Adjacent literals are joined into one JSON text. The list is inserted inside the material's
  // shaders array, and the closing brackets after it end that array, the material, the materials
  // and the scene.
  return R"({"format": "vapora-scene", "version": 1, "activeRenderSettings": 0, "renderSettings": [)"
         R"({"name": "Render Settings", "parameters": [{"id": 5300, "type": "int32", "value": 0},)"
         R"({"id": 6006, "type": "float", "value": 1.0}]}], "materials": [{"name": "Layers", "type": 5703,)"
         R"("parameters": [{"id": 1020, "type": "bool", "value": true}, {"id": 8000, "type": "link",)"
         R"("value": "root"}], "shaders": [)" +
         shaders + "]}]}";
}

class SweepSheetTest : public HostCommandTest, public ::testing::WithParamInterface<SheetCase> {
 protected:
  // Replaces the first occurrence of each mark by the file's path in single quotes, ready for the
  // shell. Arguments without a mark come back unchanged, so the same call serves sweeps and single
  // renders.
  std::string withScene(std::string arguments) const {
    for (const auto& [mark, file] : kSceneFiles) {
      const std::string::size_type at = arguments.find(mark);
      if (at != std::string::npos) {
        arguments.replace(at, std::string(mark).size(), "'" + path(file) + "'");
      }
    }
    return arguments;
  }
  // A new mark needs an entry here and also a step in the test that writes its file.
  static constexpr std::pair<const char*, const char*> kSceneFiles[] = {
      {"{scene}", "alpha.json"}, {"{layers}", "layers.json"}, {"{large}", "large.json"}};
  // Takes a full path and hides the base fixture's read, which returns a file's text. A file that
  // cannot be read is recorded as a failure and gives an empty image, since ASSERT cannot be used
  // in a function that returns a value.
  vh::img::ImageBuffer read(const std::string& file) const {
    std::string error;
    auto image = vh::img::ReadImage(file, error);
    EXPECT_TRUE(image.has_value()) << error;
    return image ? *image : vh::img::ImageBuffer{};
  }
};

// Pixels of one rectangle of an image, for comparing regions.
std::vector<double> Region(const vh::img::ImageBuffer& image, int x0, int y0, int w, int h) {
  // Samples are collected row by row with three channels per pixel, so regions of equal size can
  // be compared as plain vectors. A 40 by 32 cell gives 40 x 32 x 3 = 3840 values.
  std::vector<double> samples;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      for (int c = 0; c < 3; ++c) {
        samples.push_back(image.get(x, y, c));
      }
    }
  }
  return samples;
}

TEST_P(SweepSheetTest, EveryCellIsTheRenderOfItsSettingsAndCarriesALabel) {
  const SheetCase& sheetCase = GetParam();
  // Looking at the sweep text is enough, because the render arguments of a case use the same mark
  // as its sweep. The file must exist before the first command that names it.
  if (sheetCase.sweep.find("{scene}") != std::string::npos) {
    const auto made = host("press VAPORA_BUTTON_ALPHA_COPY -o '" + path("alpha.json") + "'");
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  if (sheetCase.sweep.find("{layers}") != std::string::npos) {
    write("layers.json", LayerScene(0));
  }
  if (sheetCase.sweep.find("{large}") != std::string::npos) {
    // The extra shaders follow the three linked ones and nothing links them, so they enlarge the
    // material without joining the linked layers.
    write("large.json", LayerScene(20000));
  }
  // The title stands in single quotes for the shell, so a case's title must not contain an
  // apostrophe. An empty title is still passed, as an empty argument.
  const auto swept = host("sweep " + withScene(sheetCase.sweep) + " --title '" + sheetCase.title +
                          "' --cell 40x32 -o '" + path("sheet.png") + "'");
  ASSERT_EQ(swept.exitCode, 0) << swept.err;
  const vh::img::ImageBuffer sheet = read(path("sheet.png"));

  const int count = static_cast<int>(sheetCase.cells.size());
  const vh::command::LabelFont font(vh::command::DefaultLabelFont());
  // Tells where each cell and label lies. It has to be given the font the command uses by default,
  // as the layout takes the title and the font into account.
  const vh::command::SheetGeometry plan = vh::command::PlanSheet(
      count, sheetCase.columns, kCellWidth, kCellHeight, sheetCase.title, font);
  // Fatal on purpose: with another size the planned positions could lie outside the sheet.
  ASSERT_EQ(sheet.width, plan.width);
  ASSERT_EQ(sheet.height, plan.height);
  EXPECT_EQ(plan.title.empty(), sheetCase.title.empty());

  // Kept for all cells so that neighbours can be compared after the loop.
  std::vector<std::vector<double>> renders;
  std::vector<std::vector<double>> labels;
  for (int k = 0; k < count; ++k) {
    const std::string file = path("cell" + std::to_string(k) + ".png");
    // An independent run of the render command, with the cell's settings written out in full,
    // serves as the reference.
    const auto rendered = host("render " + withScene(sheetCase.cells[static_cast<std::size_t>(k)]) +
                               " --size 40x32 -o '" + file + "'");
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    renders.push_back(Region(read(file), 0, 0, kCellWidth, kCellHeight));
    // Exact equality, with no tolerance: a cell shifted by one pixel or rendered with a
    // neighbour's value would fail.
    EXPECT_EQ(Region(sheet, plan.cellX(k), plan.cellY(k), kCellWidth, kCellHeight), renders.back())
        << "cell " << k << ": " << sheetCase.cells[static_cast<std::size_t>(k)];

    // The label strip starts directly below the picture, at cellY + 32, and is as wide as the
    // cell.
    labels.push_back(
        Region(sheet, plan.cellX(k), plan.cellY(k) + kCellHeight, kCellWidth, plan.labelHeight));
    // Text is dark on a light ground, so a sample below 0.5 counts as ink; a blank strip would
    // give 0.
    int ink = 0;
    for (double sample : labels.back()) {
      ink += sample < 0.5 ? 1 : 0;
    }
    EXPECT_GT(ink, 0) << "cell " << k << " has no label";
  }
  // Guards the comparison above against proving nothing: if a varied parameter had no effect,
  // every cell would still equal its render. Neighbours in cell order are compared, including the
  // last cell of a row with the first of the next.
  for (int k = 1; k < count; ++k) {
    EXPECT_NE(renders[static_cast<std::size_t>(k)], renders[static_cast<std::size_t>(k - 1)])
        << "cells " << k - 1 << " and " << k << " show the same picture";
    EXPECT_NE(labels[static_cast<std::size_t>(k)], labels[static_cast<std::size_t>(k - 1)])
        << "cells " << k - 1 << " and " << k << " carry the same label";
  }
}

// The suffix comes from the case name, which therefore has to be unique and free of spaces and
// punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(Sheets, SweepSheetTest, ::testing::ValuesIn(kSheets),
                         [](const auto& info) { return std::string(info.param.name); });

class SweepInputTest : public HostCommandTest {};

TEST_F(SweepInputTest, BadInputGivesOneLineItsExitCodeAndNoFile) {
  // Exit code 2 is the default and the missing font overrides it with 3. For the integer
  // parameter, 0:1:3 means the steps 0, 0.5 and 1, which can give only two different integers, so
  // the sweep is refused and no cell is repeated.
  const struct {
    std::string arguments;
    const char* reason;
    int exitCode = 2;
  } cases[] = {
      {"--vary VAPORA_GRADIENT=0:1:2", "holds no number"},
      {"--vary VAPORA_BUTTON_HELP=0:1:2", "holds no number"},
      {"--vary NO_SUCH_PARAMETER=0:1:2", "unknown parameter"},
      {"--vary 424242=0:1:2", "no parameter 424242"},
      {"--vary VAPORA_SCALE=0:1", "FROM:TO:COUNT"},
      {"--vary VAPORA_SCALE=0:inf:2", "range"},
      {"--vary VAPORA_SCALE=0:1:2 --vary VAPORA_SCALE=1:2:2", "must differ"},
      {"--vary VAPORA_SCALE=0:1:2 --vary VAPORA_ROTATION=0:1:2 --vary VAPORA_OFFSET_U=0:1:2",
       "once"},
      {"--vary VAPORA_SCALE=0:1:2 --vary VAPORA_ROTATION=0:1:2 --columns 2", "--columns"},
      {"--vary VAPORA_NOISE_CHILD_1024=0:3e9:2", "expected an integer"},
      {"--vary VAPORA_NOISE_CHILD_1024=0:1:3", "the 3 steps fall on 2 different values"},
      {"--vary VAPORA_BAND1_ENABLE=0:1:3", "name the parameter alone"},
      {"--vary 'Aspect Mode=0:3:4'", "Aspect Mode takes None (0), Custom (1), Render Settings (2)"},
      {"--vary Rotation=0:90:3rad", "the count"},
      {"--vary Scale=1,x", "expected a number, got 'x'"},
      {"--vary VAPORA_SCALE=0:1:2 --set Scale=2", "also set by --set Scale=2"},
      {"--vary Scale", "give the values"},
      {"--vary VAPORA_SCALE=0:1:10000 --cell 64", "the sheet would be"},
      {"--vary VAPORA_SCALE=0:1:2 --cell 0", "--cell"},
      {"--vary VAPORA_SCALE=0:1:2 --channel 7", "holds no shader"},
      {"--vary VAPORA_SCALE=0:1:2 --channel 16", "--channel"},
      {"--vary VAPORA_SCALE=0:1:2 --font '/no/such/font.ttf'",
       "--font /no/such/font.ttf: no such file", 3},
  };
  // All cases write to the same path, so a sheet produced by one of them would be noticed here and
  // in the cases after it.
  for (const auto& c : cases) {
    const auto result = host("sweep " + c.arguments + " -o '" + path("sheet.png") + "'");
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_THAT(result.err, HasSubstr(c.reason)) << c.arguments;
    // Counting newlines demands exactly one complete line: neither silence nor a message followed
    // by usage text passes.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(std::filesystem::exists(path("sheet.png"))) << c.arguments;
  }
}

// The labels and written values of an axis, read through the plug-in's own
// description (cycle items, the rotation's degree unit).
class SweepAxisTest : public ::testing::Test {
 protected:
  // One session is opened for the whole suite and shared by its tests, so a test must not leave it
  // changed.
  static void SetUpTestSuite() {
    session_ = std::make_unique<vh::command::Session>(VAPORA_TEST_PLUGIN_DIR);
  }
  // Closes the session while the test program is still running, and not during the destruction of
  // static objects at exit.
  static void TearDownTestSuite() { session_.reset(); }
  static std::unique_ptr<vh::command::Session> session_;
};
// A static member that is not inline needs this one definition outside the class.
std::unique_ptr<vh::command::Session> SweepAxisTest::session_;

TEST_F(SweepAxisTest, ValuesAreWrittenExactlyAndLabelledAsTheEditorShowsThem) {
  // Selected by its id name, the rotation is given in radians: 0 to pi in 3 steps has pi / 2 in
  // the middle, written as 1.5707963267948966 and labelled 90 degrees. A mode number without a
  // menu item, such as 5, is labelled with the number itself. A count of 1 yields the start value,
  // so 2:7:1 gives just 2.
  const struct {
    const char* vary;
    std::vector<std::string> labels;
    std::vector<std::string> settings;  // empty: not checked
  } cases[] = {
      // The steps of 0.3 / 3 are not exact in binary: labels round them.
      {"VAPORA_SCALE=0:0.3:4", {"0", "0.1", "0.2", "0.3"}, {}},
      {"VAPORA_SCALE=0:0.75:4",
       {"0", "0.25", "0.5", "0.75"},
       {"VAPORA_SCALE=0", "VAPORA_SCALE=0.25", "VAPORA_SCALE=0.5", "VAPORA_SCALE=0.75"}},
      {"VAPORA_OFFSET_U=-1:1:3",
       {"-1", "0", "1"},
       {"VAPORA_OFFSET_U=-1", "VAPORA_OFFSET_U=0", "VAPORA_OFFSET_U=1"}},
      {"VAPORA_ROTATION=0:3.141592653589793:3",
       {"0\u00B0", "90\u00B0", "180\u00B0"},
       {"VAPORA_ROTATION=0", "VAPORA_ROTATION=1.5707963267948966",
        "VAPORA_ROTATION=3.141592653589793"}},
      {"VAPORA_ASPECT_MODE=0:2:3",
       {"None", "Custom", "Render Settings"},
       {"VAPORA_ASPECT_MODE=0", "VAPORA_ASPECT_MODE=1", "VAPORA_ASPECT_MODE=2"}},
      {"VAPORA_GRADIENT_MODE=0:5:2",
       {"Bands", "5"},
       {"VAPORA_GRADIENT_MODE=0", "VAPORA_GRADIENT_MODE=5"}},
      {"VAPORA_NOISE_CHILD_1024=0:2:3",
       {"0", "1", "2"},
       {"VAPORA_NOISE_CHILD_1024=0", "VAPORA_NOISE_CHILD_1024=1", "VAPORA_NOISE_CHILD_1024=2"}},
      {"VAPORA_BAND3_ENABLE=0:1:2",
       {"off", "on"},
       {"VAPORA_BAND3_ENABLE=false", "VAPORA_BAND3_ENABLE=true"}},
      {"1020=2:7:1", {"2"}, {"1020=2"}},
      // Ends whose difference overflows: before, "-nan" and "inf".
      {"VAPORA_SCALE=-1e308:1e308:3",
       {"-1e+308", "0", "1e+308"},
       {"VAPORA_SCALE=-1e+308", "VAPORA_SCALE=0", "VAPORA_SCALE=1e+308"}},
      {"VAPORA_GRADE_OFFSET=12345:-12345:2",
       {"12345", "-12345"},
       {"VAPORA_GRADE_OFFSET=12345", "VAPORA_GRADE_OFFSET=-12345"}},
  };
  for (const auto& c : cases) {
    const vh::command::SweepAxis axis = vh::command::ParseSweepAxis(*session_, c.vary);
    // Must stop the test on a mismatch, because the loop uses the label count to index the axis
    // values.
    ASSERT_EQ(axis.values.size(), c.labels.size()) << c.vary;
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      EXPECT_EQ(vh::command::AxisValueLabel(axis, i), c.labels[i]) << c.vary << " #" << i;
      if (!c.settings.empty()) {
        // Name and value are joined in the form --set accepts, so this checks the text that
        // selects the value and not just its label.
        EXPECT_EQ(axis.name + "=" + vh::command::AxisValueText(axis, i), c.settings[i])
            << c.vary << " #" << i;
      }
    }
  }
}

TEST_F(SweepAxisTest, TheLastValueIsTheEndAsTyped) {
  // 0.7 + (0.1 - 0.7) x 1 is 0.09999999999999998 in binary; the last cell
  // must show the 0.1 that was asked for.
  const vh::command::SweepAxis axis =
      vh::command::ParseSweepAxis(*session_, "VAPORA_SCALE=0.7:0.1:3");
  // Compared exactly, since a tolerance would also accept 0.09999999999999998.
  EXPECT_EQ(axis.values.back(), 0.1);
  // Index 2 is the last of the three values 0.7, 0.4 and 0.1; its text must be the short form,
  // without rounding digits.
  EXPECT_EQ(vh::command::AxisValueText(axis, 2), "0.1");
}

}  // namespace
