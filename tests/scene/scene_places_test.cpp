// Scene files refused with the whole error the user sees: the file, the
// place in the document and what is wrong there, for the values at the
// edges of what the reader takes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "scene/scene_json.h"

namespace vh::scene {
namespace {

// A scene with one Vapora shader whose first parameter is PARAMETER and
// whose gradient's first knot is KNOT; FORMAT and ACTIVE stand for those.
constexpr const char* kScene = R"({"format": FORMAT, "version": 1, "activeRenderSettings": ACTIVE,
  "renderSettings": [{"parameters": []}],
  "materials": [{"shaders": [{"ref": "v", "type": 1063482, "parameters": [PARAMETER,
    {"id": 6504, "type": "gradient", "value": {"knots": [KNOT]}}]}]}]})";

// Fills the four placeholders in list order. Each is replaced once, at its first match in the text
// as it stands by then, so a piece put in earlier must not contain a later placeholder's word. The
// search is case-sensitive, which leaves keys such as "format" and "parameters" alone.
std::string Scene(std::string format, std::string active, std::string parameter, std::string knot) {
  std::string text = kScene;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"FORMAT", format},
                                 {"ACTIVE", active},
                                 {"PARAMETER", parameter},
                                 {"KNOT", knot}}) {
    // A placeholder missing from the text makes find return npos, and replace then throws
    // std::out_of_range.
    text.replace(text.find(from), from.size(), to);
  }
  return text;
}

// Carries its own JSON quotes because FORMAT stands bare in the template, so a case can also put
// the number 5 there.
const std::string kFormat = "\"vapora-scene\"";
const std::string kParameter = R"({"id": 1020, "type": "float", "value": 1})";
const std::string kKnot = R"({"position": 0, "color": [1, 1, 1]})";

// Knows a single name, so VAPORA_SCALF comes back empty and VAPORA_SCALE conflicts with a written
// id of 1021.
std::optional<std::int32_t> Resolve(const std::string& name) {
  return name == "VAPORA_SCALE" ? std::optional<std::int32_t>(1020) : std::nullopt;
}

// The control for the refusals below: each of them changes one piece of this scene, so the changed
// piece is what the reader objects to.
TEST(ScenePlaces, TheBaseSceneReads) {
  std::string error;
  EXPECT_TRUE(ParseScene(Scene(kFormat, "0", kParameter, kKnot), Resolve, "s.json", error))
      << error;
}

TEST(ScenePlaces, AnErrorNamesTheFileThePlaceAndTheFault) {
  // The place of PARAMETER. The gradient follows it as parameters[1], so the knot case spells out
  // its own path.
  const std::string at = "s.json: materials[0].shaders[0].parameters[0]";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {Scene("5", "0", kParameter, kKnot),
       "s.json: format: not a scene file (expected \"vapora-scene\")"},
      {Scene(kFormat, "-1", kParameter, kKnot),
       "s.json: activeRenderSettings: index -1 is not in 0 to 0"},
      {Scene(kFormat, "0", kParameter, R"({"position": 0, "color": [1, 1, 1, 1]})"),
       "s.json: materials[0].shaders[0].parameters[1].value.knots[0].color: expected 3 components "
       "r, g, b, got 4"},
      {Scene(kFormat, "0", R"({"id": 1021, "name": "VAPORA_SCALE", "type": "float", "value": 1})",
             kKnot),
       at + ": name 'VAPORA_SCALE' is id 1020, not 1021"},
      {Scene(kFormat, "0", R"({"name": "VAPORA_SCALF", "type": "float", "value": 1})", kKnot),
       at + ".name: unknown parameter name 'VAPORA_SCALF'"},
      {Scene(kFormat, "0", R"({"id": 1020, "type": "int32", "value": 2147483648})", kKnot),
       at + ".value: int32 out of range: 2147483648"},
      {Scene(kFormat, "0", R"({"id": 1020, "type": "link", "value": ""})", kKnot),
       at + ".value: an empty reference (write null for an empty link)"},
      {Scene(kFormat, "0", R"({"id": 1020, "type": "link", "value": "nobody"})", kKnot),
       at + ".value: link to unknown reference 'nobody'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Fresh for each case, so a message left by the one before cannot satisfy the comparison.
    std::string error;
    EXPECT_FALSE(ParseScene(c.text, Resolve, "s.json", error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ScenePlaces, ValuesAtTheEdgesRead) {
  for (const std::string parameter : {
           R"({"id": 1020, "type": "int32", "value": 2147483647})",
           R"({"id": 1020, "type": "int32", "value": -2147483648})",
           R"({"id": 1020, "type": "link", "value": null})",
           R"({"id": 1020, "name": "VAPORA_SCALE", "type": "float", "value": 1})",
           R"({"id": 1020, "type": "float", "value": "-inf"})",
       }) {
    SCOPED_TRACE(parameter);
    std::string error;
    // Qualified because the helper function Scene in the unnamed namespace hides the type of that
    // name.
    const std::optional<vh::scene::Scene> scene =
        ParseScene(Scene(kFormat, "0", parameter, kKnot), Resolve, "s.json", error);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(scene) << error;
    const Parameter* read = scene->materials[0].shaders[0].parameters.find(1020);
    ASSERT_NE(read, nullptr);
    // Only the "-inf" case has its value checked, as a double although its type is "float"; for
    // the others it is enough that parameter 1020 is found.
    if (parameter.find("inf") != std::string::npos) {
      EXPECT_EQ(std::get<double>(read->value), -std::numeric_limits<double>::infinity());
    }
  }
}

}  // namespace
}  // namespace vh::scene
