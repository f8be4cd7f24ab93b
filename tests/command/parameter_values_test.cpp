// Values as the editor shows them, through the built command: a label takes
// the shown value and only a valid one, an id or name the stored value with
// a warning outside the items or limits, any name a value with its unit;
// scene entries take the description's type. Beside them the rules for
// limits and shares, which the plug-in's own description does not use, on a
// small description of their own.
#include "values/parameter_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/host_command.h"

namespace {

using ::testing::HasSubstr;
using vapora_test::CommandResult;
using vapora_test::Lines;

// Both helpers run the built command's editor on a string of settings, and differ in the outcome
// they expect: stored() wants success and looks up one value in the JSON, refused() wants a
// failure and hands back the message. Either one records its own failures, so a test needs to
// compare just the result.
class ParameterValues : public vapora_test::HostCommandTest {
 protected:
  // The stored value editor --json gives the parameter after the settings.
  nlohmann::json stored(const std::string& settings, const std::string& name) const {
    // The settings go into the command line as they stand, so a caller quotes a label with a space
    // itself, as in --set 'Gradient Mode=Radial', and may pass several options in one string.
    const CommandResult r = host("editor --json " + settings);
    EXPECT_EQ(r.exitCode, 0) << settings << "\n" << r.err;
    // An ASSERT_ macro cannot be used in a method that returns a value, so the failure is recorded
    // above and the method leaves here. Going on would parse output that need not be JSON, and the
    // parser would throw.
    if (r.exitCode != 0) {
      return nullptr;
    }
    for (const auto& p : nlohmann::json::parse(r.out)) {
      if (p.at("name") == name) {
        return p.at("value");
      }
    }
    // A missing parameter is a failure of its own. The JSON null returned after it equals none of
    // the values the cases want.
    ADD_FAILURE() << name << " is not in the editor";
    return nullptr;
  }

  // The one line a refused setting gives.
  std::string refused(const std::string& settings) const {
    const CommandResult r = host("editor " + settings);
    // Exit code 2 stands for a command line that is refused; a press that the node itself refuses
    // ends with 3, as the test of press shows.
    EXPECT_EQ(r.exitCode, 2) << settings;
    EXPECT_EQ(r.out, "") << settings;
    EXPECT_EQ(Lines(r.err).size(), 1u) << settings << "\n" << r.err;
    return r.err;
  }
};

TEST_F(ParameterValues, EverySpellingOfAValueStoresTheSameBits) {
  const struct {
    const char* name;
    nlohmann::json want;
    std::vector<std::string> settings;
  } cases[] = {
      // The label shows degrees; the name stores radians; units say which.
      {"VAPORA_ROTATION",
       1.5707963267948966,
       {"--set Rotation=90", "--set rotation=90\u00B0", "--set Rotation=90deg",
        "--set VAPORA_ROTATION=90deg", "--set 1023=90\u00B0",
        "--set VAPORA_ROTATION=1.5707963267948966", "--set Rotation=1.5707963267948966rad"}},
      {"VAPORA_GRADIENT_MODE",
       1,
       {"--set 'Gradient Mode=Radial'", "--set 'gradient mode=RADIAL'", "--set 'Gradient Mode=1'",
        "--set VAPORA_GRADIENT_MODE=1", "--set VAPORA_GRADIENT_MODE=radial",
        "--set VAPORA_GRADIENT_MODE=VAPORA_GRADIENT_MODE_RADIAL"}},
      {"VAPORA_BAND1_ENABLE",
       false,
       {"--set VAPORA_BAND1_ENABLE=off", "--set VAPORA_BAND1_ENABLE=OFF",
        "--set VAPORA_BAND1_ENABLE=false", "--set VAPORA_BAND1_ENABLE=No",
        "--set VAPORA_BAND1_ENABLE=0", "--set 1000=no"}},
      {"VAPORA_BAND3_ENABLE",
       true,
       {"--set VAPORA_BAND3_ENABLE=on", "--set VAPORA_BAND3_ENABLE=true",
        "--set VAPORA_BAND3_ENABLE=yes", "--set VAPORA_BAND3_ENABLE=1"}},
      // Stored by name, a value no item or slider has is the script's to set.
      {"VAPORA_SCALE", "inf", {"--set VAPORA_SCALE=inf"}},
      {"VAPORA_NOISE_CHILD_1001", 9999, {"--set 'Noise Type=9999'"}},
  };
  // A run takes one spelling, since the command refuses a parameter that is set twice. The label,
  // the name and the id of one parameter must then agree: 90 under the label Rotation is 90 * pi /
  // 180 = 1.5707963267948966, the figure the bare name takes directly.
  for (const auto& c : cases) {
    for (const std::string& setting : c.settings) {
      SCOPED_TRACE(setting);
      // JSON equality compares integers and floating-point numbers by value, but a boolean never
      // equals a number: VAPORA_BAND1_ENABLE=0 has to come back as false, not as 0. Infinity is
      // compared as the string "inf", because JSON has no number for it.
      EXPECT_EQ(stored(setting, c.name), c.want);
    }
  }
}

// A word that matches no item is refused under the name as well as the label, while a number
// outside the items is refused under the label alone. The last case sets one parameter by its
// label and by its name in lower case, which counts as setting it twice.
TEST_F(ParameterValues, ALabelTakesOnlyAValidValueAndSaysWhichAreValid) {
  const struct {
    const char* settings;
    const char* line;
  } cases[] = {
      {"--set 'Aspect Mode=7'",
       "vapora-host: error: --set Aspect Mode=7: Aspect Mode takes None (0), Custom (1), Render "
       "Settings (2), not '7'\n"},
      {"--set 'Gradient Mode=Spiral'", "Gradient Mode takes Bands (0), Radial (1), not 'Spiral'"},
      {"--set VAPORA_GRADIENT_MODE=Spiral",
       "Gradient Mode takes Bands (0), Radial (1), not 'Spiral'"},
      {"--set VAPORA_BAND1_ENABLE=maybe",
       "expected on, off, true, false, yes, no, 1 or 0, got 'maybe'"},
      {"--set Rotation=inf", "name the parameter VAPORA_ROTATION to store 'inf'"},
      {"--set Scale=90deg", "Scale takes a number without a unit, not '90deg'"},
      {"--set Rotation=50%", "Rotation takes an angle"},
      {"--set VAPORA_SCALE=1rad", "not '1rad'"},
      {"--set VAPORA_NOISE_CHILD_1024=1.5", "expected an integer, got '1.5'"},
      {"--set Scale=1 --set vapora_scale=2",
       "--set vapora_scale=2: the parameter is already set by --set Scale=1; set it once"},
  };
  // The first case gives the whole line with its prefix and line break, the others just the part
  // that tells them apart; refused() has already checked that there is a single line.
  for (const auto& c : cases) {
    EXPECT_THAT(refused(c.settings), HasSubstr(c.line));
  }
}

// The same 7 that is refused under the label Aspect Mode is kept under the name. Comparing the
// whole error output, not a part of it, is what proves there is one warning and no more.
TEST_F(ParameterValues, ANameStoresAValueOutsideTheItemsWithOneWarning) {
  const CommandResult r = host("editor --json --set VAPORA_ASPECT_MODE=7");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "vapora-host: warning: --set VAPORA_ASPECT_MODE=7: 7 is none of the items of Aspect "
            "Mode, None (0), Custom (1), Render Settings (2); stored as given\n");
  // Without this flag a list that lacks the parameter would skip both checks in the loop and the
  // test would pass.
  bool found = false;
  for (const auto& p : nlohmann::json::parse(r.out)) {
    if (p.at("name") == "VAPORA_ASPECT_MODE") {
      found = true;
      EXPECT_EQ(p.at("value"), 7);
      // No item has the value 7, so the digits are shown where a known value shows its item's
      // label.
      EXPECT_EQ(p.at("shown"), "7");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ParameterValues, TheEditorListsWhatItKnowsOfEachParameter) {
  const CommandResult r = host("editor --json --set 'Gradient Mode=Radial' --set Rotation=45");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Keyed by name, so an entry listed twice would count once; the size is compared with the
  // parameter count of info further down.
  std::map<std::string, nlohmann::json> byName;
  for (const auto& p : nlohmann::json::parse(r.out)) {
    byName[p.at("name").get<std::string>()] = p;
  }
  const nlohmann::json& rotation = byName.at("VAPORA_ROTATION");
  EXPECT_EQ(rotation.at("label"), "Rotation");
  EXPECT_EQ(rotation.at("group"), "Placement");
  EXPECT_EQ(rotation.at("unit"), "DEGREE");
  // The slider's range and step are in the shown unit, degrees, although the value is stored in
  // radians: the 45 set here is stored as about 0.785.
  EXPECT_EQ(rotation.at("sliderMin"), -180.0);
  EXPECT_EQ(rotation.at("sliderMax"), 180.0);
  EXPECT_EQ(rotation.at("step"), 1.0);
  // A slider range is not a limit. Rotation has no minimum, and the key is then present with null.
  EXPECT_EQ(rotation.at("min"), nullptr);
  EXPECT_EQ(rotation.at("default"), 0.0);
  EXPECT_EQ(rotation.at("shown"), "45\u00B0");
  const nlohmann::json& mode = byName.at("VAPORA_GRADIENT_MODE");
  EXPECT_EQ(mode.at("items"), nlohmann::json::parse(R"([
      {"value": 0, "name": "VAPORA_GRADIENT_MODE_BANDS", "label": "Bands"},
      {"value": 1, "name": "VAPORA_GRADIENT_MODE_RADIAL", "label": "Radial"}])"));
  EXPECT_EQ(mode.at("default"), 0);
  EXPECT_EQ(mode.at("value"), 1);
  EXPECT_EQ(mode.at("shown"), "Radial");
  // The relabelled band value follows the mode, as the editor does.
  EXPECT_EQ(byName.at("VAPORA_BAND1_VALUE").at("label"), "Brightness");

  // Run without settings, so the mode is back at its default, Bands, followed by the items it can
  // take.
  const CommandResult text = host("editor");
  EXPECT_THAT(text.out, HasSubstr("Bands  [Bands (0), Radial (1)]\n"));

  const CommandResult info = host("info --json");
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const auto all = nlohmann::json::parse(info.out);
  EXPECT_EQ(all.at("module"), "net.vapora.shader");
  EXPECT_EQ(all.at("nodeTypes").at(0).at("id"), 1063482);
  EXPECT_EQ(all.at("parameters").size(), byName.size());
  // No settings are given to info, so any value that differs from its default would be an error in
  // the description's listing.
  for (const auto& p : all.at("parameters")) {
    EXPECT_EQ(p.at("value"), p.at("default")) << p.at("name");
  }
}

TEST_F(ParameterValues, SceneEntriesTakeTheTypeTheDescriptionGives) {
  // The entry becomes the sole parameter of the first shader of the first material, which is why
  // the errors name materials[0].shaders[0].parameters[0].
  const auto scene = [](const std::string& entry) {
    return R"({"format": "vapora-scene", "version": 1, "renderSettings": [{}],
      "materials": [{"parameters": [{"id": 1020, "type": "bool", "value": true},
                                    {"id": 8000, "type": "link", "value": "v"}],
                     "shaders": [{"ref": "v", "type": 1063482, "parameters": [)" +
           entry + "]}]}]}";
  };
  const struct {
    std::string entry;
    std::string error;  // empty: loads
  } cases[] = {
      {R"({"name": "VAPORA_SCALE", "value": 2.0})", ""},
      {R"({"id": 1020, "value": 2})", ""},
      {R"({"name": "VAPORA_BAND3_ENABLE", "value": true})", ""},
      {R"({"name": "VAPORA_SCALE", "type": "int32", "value": 2})",
       "materials[0].shaders[0].parameters[0].type: 'VAPORA_SCALE' (1020) is of type float, not "
       "'int32'"},
      {R"({"id": 6505, "type": "float", "value": 1})",
       "parameters[0].type: parameter 6505 is of type int32, not 'float'"},
      {R"({"id": 424242, "value": 1})", "parameters[0]: missing key 'type'"},
  };
  // An entry may leave out its type when the description knows the parameter, by name or by id,
  // and a type that contradicts the description is refused. The id 424242 is unknown there, so its
  // entry has to bring a type.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    write("s.json", scene(c.entry));
    const CommandResult r = host("editor --json " + quoted("s.json"));
    if (c.error.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
    } else {
      EXPECT_NE(r.exitCode, 0);
      EXPECT_THAT(r.err, HasSubstr(c.error));
    }
  }
}

TEST_F(ParameterValues, PressSaysWhatItCouldNotDo) {
  const std::string scene = quoted("alpha.json");
  CommandResult r = host("press VAPORA_BUTTON_ALPHA_COPY");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("pressed Copy to Alpha Channel (VAPORA_BUTTON_ALPHA_COPY)\n"));
  EXPECT_THAT(r.out, HasSubstr("the change is not saved: give -o FILE to save the scene\n"));
  // A press that leaves nothing to save must not ask for -o. Not has no using declaration here; it
  // is found through the namespace of the matcher passed to it.
  EXPECT_THAT(host("press About").out, Not(HasSubstr("not saved")));

  ASSERT_EQ(host("press VAPORA_BUTTON_ALPHA_COPY -o " + scene).exitCode, 0);
  // The next press reads and writes the same file, so this copy shows whether a refused press left
  // the scene as it was.
  const std::string saved = read("alpha.json");
  r = host("press 'Copy to Alpha Channel' " + scene + " --node 0/alpha -o " + scene);
  EXPECT_EQ(r.exitCode, 3);  // the node, not the command line, refuses
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "vapora-host: error: press Copy to Alpha Channel: Copy to Alpha Channel "
      "(VAPORA_BUTTON_ALPHA_COPY) is greyed out in this node's editor; nothing was pressed\n");
  EXPECT_EQ(read("alpha.json"), saved);
}

// Limits and shares on a description of their own: the plug-in's gives
// slider ranges only.
TEST(ParameterValueRules, LimitsRefuseALabelAndWarnAName) {
  // The limits are in shown percent while the stored value is a share of 1. A bare 50 under the
  // label is 50 / 100 = 0.5, and a bare 1.5 under the name is 150%, above MAX, so it is stored
  // with a warning. With a % sign the text is read as percent under the name too: -1% gives -0.01.
  vh::res::DescParam share;
  share.kind = vh::res::ParamKind::Float;
  share.symbol = "SHARE";
  share.label = "Share";
  share.attributes = {{"UNIT", "PERCENT"}, {"MIN", "0"}, {"MAX", "100"}};
  // With a minimum and no maximum the message says "1 or more" instead of giving a range.
  vh::res::DescParam count;
  count.kind = vh::res::ParamKind::Int32;
  count.symbol = "COUNT";
  count.label = "Count";
  count.attributes = {{"MIN", "1"}};
  using vh::values::Naming;
  const struct {
    const vh::res::DescParam& param;
    const char* text;
    Naming naming;
    std::optional<vh::values::Number> value;
    const char* message;  // the error, or the warning with a value
  } cases[] = {
      {share, "50", Naming::Label, 0.5, ""},
      {share, "50%", Naming::Stored, 0.5, ""},
      {share, "0.5", Naming::Stored, 0.5, ""},
      {share, "100", Naming::Label, 1.0, ""},
      {share, "150", Naming::Label, std::nullopt, "Share takes 0% to 100%, not 150%"},
      {share, "1.5", Naming::Stored, 1.5, "Share takes 0% to 100%, not 150%; stored as given"},
      {share, "-1%", Naming::Stored, -0.01, "Share takes 0% to 100%, not -1%; stored as given"},
      {share, "90deg", Naming::Stored, std::nullopt, "Share takes a share (50, 50%), not '90deg'"},
      {count, "0", Naming::Label, std::nullopt, "Count takes 1 or more, not 0"},
      {count, "0", Naming::Stored, std::int32_t{0},
       "Count takes 1 or more, not 0; stored as given"},
      {count, "3", Naming::Label, std::int32_t{3}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const vh::values::Reading r = vh::values::ReadValue(c.param, c.text, c.naming);
    EXPECT_EQ(r.value, c.value);
    // A reading with a value is checked for its warning, one without for its error. An empty
    // message beside a value therefore demands that it was taken without a warning.
    EXPECT_EQ(r.value ? r.warning : r.error, c.message);
  }
}

}  // namespace
