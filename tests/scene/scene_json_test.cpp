/*
 * Builds scenes in memory, writes them as JSON text, reads them back and expects an equal scene,
 * then spoils valid documents and expects a one-line error naming the place. Resolve and NameOf
 * stand in for the host's parameter table in both directions, so names can be tested against a few
 * known ids. RichScene feeds the round trips, the mangling and the byte-for-byte text comparison,
 * while BaseDocument is the small valid text that the refusal cases edit. Expected errors spell
 * out array indices, so reordering entries in either of these changes what the tests must expect.
 * Tests that touch the disk run in a folder of their own and also count what is left in it.
 */
#include "scene/scene_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "scene/json_text.h"

namespace vh::scene {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// JSON has no number for these two; the scene format spells them as the strings "inf", "-inf" and
// "nan".
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reverse lookup in NameOf gives one name for each id, so ids here must stay unique. Id 5000
// has to stay out: a test below relies on its name being unknown.
const std::map<std::string, std::int32_t> kNames = {
    {"VAPORA_SCALE", 1020}, {"VAPORA_OFFSET_U", 1021}, {"VAPORA_GRADIENT", 6504}};

// An unknown name gives nullopt, which the reader turns into an error only when the entry has no
// id to fall back on.
std::optional<std::int32_t> Resolve(const std::string& name) {
  const auto it = kNames.find(name);
  return it == kNames.end() ? std::nullopt : std::optional(it->second);
}

// A linear search by value, the inverse of Resolve. It knows nothing of the shader an id belongs
// to: 1020 yields VAPORA_SCALE even for a material's switch, so the writer has to decide where
// names apply.
std::optional<std::string> NameOf(std::int32_t id) {
  for (const auto& [name, value] : kNames) {
    if (value == id) {
      return name;
    }
  }
  return std::nullopt;
}

// The alternative is named explicitly, so the Value is built as a Gradient without relying on a
// conversion; the gradient is moved into it.
Parameter GradientParameter(std::int32_t id, Gradient g) {
  return {id, Value{std::in_place_type<Gradient>, std::move(g)}};
}

// Every value type, floats JSON cannot spell as numbers, ids nobody knows
// and layer shaders nested two deep.
Scene RichScene() {
  // Nesting is outer, then noise and inner, then vapora inside inner. The sign test reaches the
  // Vapora shader as shaders[0].children[1].children[0], so the order of children matters.
  Scene scene;
  scene.renderSettings.resize(2);
  scene.renderSettings[0].name = "Preview";
  scene.renderSettings[0].parameters.setInt32(kRenderEngineParam, 0);
  scene.renderSettings[1].name = "Final \"quoted\" \u00e9";
  scene.renderSettings[1].parameters.setFloat(kRenderAspectParam, 0.1);
  scene.renderSettings[1].parameters.setInt32(424242, std::numeric_limits<std::int32_t>::min());
  scene.activeRenderSettings = 1;

  ShaderNode vapora;
  vapora.reference = "inner vapora";
  vapora.type = kVaporaShaderType;
  vapora.name = "Vapora";
  // Values that a careless writer loses: the sign of zero, the smallest and the largest subnormal,
  // the largest double, the non-finite ones, and 0.1 and 1/3, which need enough digits to come
  // back as the same bits.
  const double odd[] = {-0.0,
                        5e-324,
                        2.2250738585072009e-308,
                        1e300,
                        std::numeric_limits<double>::max(),
                        kInf,
                        -kInf,
                        kNaN,
                        0.1,
                        1.0 / 3.0};
  // The ten values take ids 1000 to 1009, clear of the 1015 set next. Id 1000 holds -0.0, which
  // the round trip test later replaces with 0.0.
  std::int32_t id = 1000;
  for (const double v : odd) {
    vapora.parameters.setFloat(id++, v);
  }
  vapora.parameters.setBool(1015, false);
  vapora.parameters.setInt32(5002, std::numeric_limits<std::int32_t>::max());
  // A negative id and, on the next line, id 0 with an empty string: neither may be taken for a
  // missing entry.
  vapora.parameters.setString(-7, "line\nbreak, tab\t, nul-free \u2603");
  vapora.parameters.setString(0, "");
  Gradient gradient;
  gradient.settings.setInt32(1002, 0);
  gradient.settings.setFloat(77, -0.0);
  gradient.knots.push_back({0.0, 0.098, 0.0, 0.42, 1.0, 0.5, 0, 2});
  // The second knot puts NaN, an infinity, a subnormal and a negative zero into a gradient, so
  // knots need the same exact spelling as plain floats.
  gradient.knots.push_back({1.0, kNaN, -kInf, 5e-324, -0.0, 1e300, -3, 7});
  vapora.parameters.set(GradientParameter(6504, gradient));
  // A gradient without settings or knots must come back as an empty gradient, not vanish from the
  // list.
  vapora.parameters.set(GradientParameter(6600, Gradient{}));

  ShaderNode inner;
  inner.reference = "inner layers";
  inner.type = kLayerShaderType;
  inner.layers.push_back({kShaderLayerKind, {}});
  inner.layers[0].parameters.setLink(kLayerShaderLinkParam, "inner vapora");
  // Children are stored by value, so vapora has to be complete before this copy; later changes to
  // the local would not reach the scene.
  inner.children.push_back(vapora);

  ShaderNode noise;
  noise.reference = "noise";
  noise.type = kNoiseShaderType;
  noise.parameters.setFloat(1002, 3.0);

  ShaderNode outer;
  outer.reference = "outer";
  outer.type = kLayerShaderType;
  outer.name = "Layer";
  outer.layers.push_back({5, {}});  // a layer of another kind
  outer.layers[0].parameters.setInt32(1, 1);
  outer.layers.push_back({kShaderLayerKind, {}});
  outer.layers[1].parameters.setLink(kLayerShaderLinkParam, "noise");
  outer.layers.push_back({kShaderLayerKind, {}});
  outer.layers[2].parameters.setLink(kLayerShaderLinkParam, "inner layers");
  // Both are copied here, noise as child 0 and inner as child 1. The layers above link them by
  // reference text, in which the order of children plays no part.
  outer.children = {noise, inner};

  Material standard;
  standard.name = "Layered";
  standard.parameters.setBool(ChannelEnableParam(kAlphaChannel), true);
  standard.parameters.setLink(ChannelShaderParam(kAlphaChannel), "outer");
  // The reader refuses "" as a link's value, so the round trip only works when the writer spells
  // this one as null.
  standard.parameters.setLink(ChannelShaderParam(kColorChannel), "");  // an empty link
  standard.parameters.setInt32(2008, 1);
  standard.shaders.push_back(outer);

  Material unknown;
  // A type the format has no constant for must survive as a plain number.
  unknown.type = 99999;
  unknown.parameters.setLink(1, "noise");  // links may cross materials
  scene.materials = {standard, unknown};
  return scene;
}

// Gives each test an empty folder, so that counting its entries shows whether a save left anything
// beside the scene.
class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests apart when several processes run side by side.
    dir_ = fs::path(::testing::TempDir()) /
           ("scene_" + std::to_string(::getpid()) + "_" + info->name());
    // A folder left by an earlier run that had the same process id would spoil the entry counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A file that cannot be opened gives an empty string rather than a failure, so callers compare the
// result with text they know.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SceneJsonTest, RoundTripKeepsEveryEntryBitForBit) {
  const Scene scene = RichScene();
  const std::string text = SceneToText(scene, NameOf);
  std::string error;
  const auto back = ParseScene(text, Resolve, "rich.json", error);
  ASSERT_TRUE(back) << error;
  // The scene holds NaN, so this passes only if scene comparison counts NaN as equal to NaN,
  // unlike the built-in comparison of doubles.
  EXPECT_EQ(*back, scene);
  // Writing the reread scene again must give the same text, so saving a loaded file repeatedly
  // does not make it drift.
  EXPECT_EQ(SceneToText(*back, NameOf), text);

  // The comparison itself must see a lost sign or a changed NaN-ness.
  Scene positiveZero = scene;
  // The path leads through outer and inner to the Vapora shader, whose entry 1000 was -0.0.
  // Built-in comparison has -0.0 == 0.0, so the next check fails if scenes are compared that way.
  positiveZero.materials[0].shaders[0].children[1].children[0].parameters.setFloat(1000, 0.0);
  EXPECT_NE(positiveZero, scene);
}

TEST(SceneJsonTest, NamesAreWrittenAndResolvedOnlyForVaporaParameters) {
  Scene named = DefaultScene();
  // The default shader has no entries, so this one becomes parameters[0] and the gradient
  // parameters[1], the index read below.
  named.materials[0].shaders[0].parameters.setFloat(1020, 2.0);
  named.materials[0].shaders[0].parameters.set(GradientParameter(6504, Gradient{}));
  const std::string text = SceneToText(named, NameOf);
  // Fixes the key order, the single-line form of an entry and the spelling 2.0, which keeps its
  // decimal point although the value is whole.
  EXPECT_THAT(text,
              HasSubstr(R"({"id": 1020, "name": "VAPORA_SCALE", "type": "float", "value": 2.0})"));
  EXPECT_EQ(SceneToJson(named, NameOf)["materials"][0]["shaders"][0]["parameters"][1]["name"],
            "VAPORA_GRADIENT");
  // The material's channel switch is 1020 too, but no Vapora parameter.
  EXPECT_THAT(text, HasSubstr(R"({"id": 1020, "type": "bool", "value": true})"));

  // The three shader entries cover a name alone, an id with its matching name, and an id with a
  // name Resolve does not know. The material's entry pairs id 1020 with the name of 1021, which
  // would be refused in a Vapora shader.
  const char* document = R"({
    // Comments are allowed.
    "format": "vapora-scene", "version": 1,
    "renderSettings": [{}],
    "materials": [{"name": "M", "parameters": [{"id": 1020, "name": "VAPORA_OFFSET_U", "type": "bool", "value": true}],
                   "shaders": [{"ref": "v", "type": 1063482, "parameters": [
      {"name": "VAPORA_SCALE", "type": "float", "value": 2},
      {"id": 1021, "name": "VAPORA_OFFSET_U", "type": "float", "value": 0.5},
      {"id": 5000, "name": "VAPORA_FROM_A_NEWER_RESOURCE", "type": "float", "value": 0.25}
    ]}]}]})";
  std::string error;
  const auto scene = ParseScene(document, Resolve, "named.json", error);
  ASSERT_TRUE(scene) << error;
  const ParameterList& p = scene->materials[0].shaders[0].parameters;
  ASSERT_EQ(p.size(), 3u);
  // The text says 2, an integer in JSON; the entry's type makes it the double 2.0.
  EXPECT_EQ(p.find(1020)->value, Value{2.0});
  EXPECT_EQ(p.find(1021)->value, Value{0.5});
  // The unknown name is tolerated because the id is there. Without an id the same name would be
  // refused, as VAPORA_NOPE is further down.
  EXPECT_EQ(p.find(5000)->value, Value{0.25});
  // Outside Vapora shaders the id counts and the name is a remark.
  EXPECT_EQ(scene->materials[0].parameters.find(1020)->value, Value{true});
}

TEST(SceneJsonTest, DefaultSceneLinksAVaporaShaderIntoTheColourChannel) {
  const Scene scene = DefaultScene();
  ASSERT_EQ(scene.renderSettings.size(), 1u);
  // The extra parentheses are needed: the preprocessor does not group by braces, so the comma
  // inside Value{...} would otherwise split the macro's arguments.
  EXPECT_EQ(scene.renderSettings[0].parameters.find(kRenderEngineParam)->value,
            (Value{std::in_place_type<std::int32_t>, 0}));
  EXPECT_EQ(scene.renderSettings[0].parameters.find(kRenderAspectParam)->value, Value{1.0});
  ASSERT_EQ(scene.materials.size(), 1u);
  const Material& material = scene.materials[0];
  EXPECT_EQ(material.name, "Vapora Material");
  EXPECT_EQ(material.type, kStandardMaterialType);
  EXPECT_EQ(material.parameters.find(ChannelEnableParam(kColorChannel))->value, Value{true});
  const Parameter* link = material.parameters.find(ChannelShaderParam(kColorChannel));
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(material.shaders.size(), 1u);
  // The link holds reference text, not a pointer, so it finds the shader only while both strings
  // agree.
  EXPECT_EQ(std::get<Link>(link->value).reference, material.shaders[0].reference);
  EXPECT_EQ(material.shaders[0].type, kVaporaShaderType);
  EXPECT_TRUE(material.shaders[0].parameters.empty());

  std::string error;
  // No name functions are passed in either direction: the default shader has no parameters, so
  // there is nothing to name or resolve.
  const auto back = ParseScene(SceneToText(scene, nullptr), nullptr, "default.json", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, scene);
}

// A small valid document that each broken case spoils in one place.
Json BaseDocument() {
  // The noise shader is shaders[0] and the Vapora shader shaders[1], with its float at
  // parameters[0] and its gradient at parameters[1]. The edits and expected paths below count on
  // these positions.
  return Json::parse(R"({
    "format": "vapora-scene", "version": 1,
    "renderSettings": [{"name": "R", "parameters": [{"id": 5300, "type": "int32", "value": 0}]}],
    "materials": [{"name": "M", "type": 5703,
      "parameters": [{"id": 1020, "type": "bool", "value": true},
                     {"id": 8000, "type": "link", "value": "v"}],
      "shaders": [{"ref": "n", "type": 1011116},
                  {"ref": "v", "type": 1063482, "parameters": [
                    {"id": 1020, "type": "float", "value": 1.0},
                    {"id": 6504, "type": "gradient", "value": {"settings": [], "knots": [
                      {"position": 0, "color": [1, 1, 1]}]}}]}]}]})");
}

// Guards the refusal cases: if the unspoiled document failed to load, they could pass for a reason
// other than their edit.
TEST(SceneJsonTest, BaseDocumentLoads) {
  std::string error;
  EXPECT_TRUE(ParseScene(BaseDocument().dump(), Resolve, "broken.json", error)) << error;
}

TEST(SceneJsonTest, BrokenDocumentsAreRefusedWithTheirPath) {
  using Edit = std::function<void(Json&)>;
  // The explicit Json& return type matters here and in knot: without it the lambda would return a
  // copy, and edits would not reach the document.
  const auto shaderParam = [](Json& d) -> Json& {
    return d["materials"][0]["shaders"][1]["parameters"][0];
  };
  const auto knot = [](Json& d) -> Json& {
    return d["materials"][0]["shaders"][1]["parameters"][1]["value"]["knots"][0];
  };
  // An error may be just the tail of the message, since it is looked for as a substring. Edits
  // that use shaderParam or knot capture them by reference and run only while both are in scope.
  const struct {
    Edit edit;
    std::string error;
  } cases[] = {
      {[](Json& d) { d = Json::array(); }, "expected an object, got an array"},
      {[](Json& d) { d["format"] = "other"; },
       "format: not a scene file (expected \"vapora-scene\")"},
      {[](Json& d) { d.erase("version"); }, "missing key 'version'"},
      {[](Json& d) { d["version"] = 2; }, "version: unsupported version 2 (this host reads 1)"},
      {[](Json& d) { d["extra"] = 1; }, "unknown key 'extra'"},
      {[](Json& d) { d["renderSettings"] = Json::array(); },
       "renderSettings: a scene needs at least one render setting"},
      {[](Json& d) { d["activeRenderSettings"] = 1; },
       "activeRenderSettings: index 1 is not in 0 to 0"},
      {[](Json& d) { d["materials"][0]["name"] = 5; },
       "materials[0].name: expected a string, got an integer"},
      {[](Json& d) { d["materials"][0]["shaders"][1]["paramters"] = Json::array(); },
       "materials[0].shaders[1]: unknown key 'paramters'"},
      {[&](Json& d) { shaderParam(d)["type"] = "double"; },
       "materials[0].shaders[1].parameters[0].type: unknown type 'double' (use float, int32, bool, "
       "string, link or gradient)"},
      {[&](Json& d) {
         // One more than the largest int32, 2147483647; the next case is one less than the
         // smallest, -2147483648. Both are valid JSON integers, so the range is what refuses them.
         shaderParam(d) = Json::parse(R"({"id":1,"type":"int32","value":2147483648})");
       },
       "materials[0].shaders[1].parameters[0].value: int32 out of range: 2147483648"},
      {[&](Json& d) {
         shaderParam(d) = Json::parse(R"({"id":1,"type":"int32","value":-2147483649})");
       },
       "parameters[0].value: int32 out of range: -2147483649"},
      {[&](Json& d) { shaderParam(d) = Json::parse(R"({"id":1,"type":"int32","value":1.5})"); },
       "parameters[0].value: expected an int32, got a number"},
      {[&](Json& d) { shaderParam(d)["id"] = 4294967296; },
       "parameters[0].id: int32 out of range: 4294967296"},
      {[&](Json& d) { shaderParam(d)["value"] = "Infinity"; },
       "parameters[0].value: expected a number, \"inf\", \"-inf\" or \"nan\", got 'Infinity'"},
      {[&](Json& d) { shaderParam(d)["value"] = true; },
       "parameters[0].value: expected a number, got a bool"},
      {[&](Json& d) { shaderParam(d) = Json::parse(R"({"id":1,"type":"bool","value":1})"); },
       "parameters[0].value: expected a bool, got an integer"},
      {[&](Json& d) { shaderParam(d).erase("value"); },
       "materials[0].shaders[1].parameters[0]: missing key 'value'"},
      {[&](Json& d) { shaderParam(d).erase("id"); },
       "materials[0].shaders[1].parameters[0]: an entry needs an 'id' or a 'name'"},
      {[&](Json& d) { shaderParam(d)["id"] = 6504; },
       "materials[0].shaders[1].parameters[1]: duplicate parameter id 6504 (also at "
       "materials[0].shaders[1].parameters[0])"},
      {[](Json& d) { d["materials"][0]["shaders"][0]["ref"] = "v"; },
       "materials[0].shaders[1].ref: duplicate reference 'v' (first at "
       "materials[0].shaders[0].ref)"},
      // References are checked for a second use once all are read: the one
      // named is still the earliest, and it still comes before a later fault.
      {[](Json& d) {
         // With n at 0 and v at 1 already there, the additions are v at 2, n at 3 and a shader
         // without a type at 4. Three faults compete, and the second v at index 2 is the one
         // reported.
         auto& shaders = d["materials"][0]["shaders"];
         shaders.push_back(Json::parse(R"({"ref": "v", "type": 1011116})"));
         shaders.push_back(Json::parse(R"({"ref": "n", "type": 1011116})"));
         shaders.push_back(Json::parse(R"({"ref": "late"})"));
       },
       "materials[0].shaders[2].ref: duplicate reference 'v' (first at "
       "materials[0].shaders[1].ref)"},
      {[](Json& d) {
         // Now n stands at 0, 2 and 4, and v at 1 and 3. The error must name 2 as the repeat and 0
         // as the first use; an unstable order among equal references could name 4 instead.
         auto& shaders = d["materials"][0]["shaders"];
         shaders.push_back(Json::parse(R"({"ref": "n", "type": 1011116})"));
         shaders.push_back(Json::parse(R"({"ref": "v", "type": 1011116})"));
         shaders.push_back(Json::parse(R"({"ref": "n", "type": 1011116})"));
         // Enough references for the sort to move uses of one past each other.
         for (int i = 0; i < 20; ++i) {
           // A braced list of pairs that begin with a string becomes a JSON object. With these
           // twenty there are 25 references in all.
           shaders.push_back({{"ref", "s" + std::to_string(i)}, {"type", 1011116}});
         }
       },
       "materials[0].shaders[2].ref: duplicate reference 'n' (first at "
       "materials[0].shaders[0].ref)"},
      {[](Json& d) {
         // The repeat hides inside a child, so references share one namespace across nesting
         // levels. The link spoiled below comes earlier in the document, yet the duplicate is
         // reported: links are judged after references.
         d["materials"][0]["shaders"].push_back(Json::parse(
             R"({"ref": "l", "type": 1011123, "children": [{"ref": "n", "type": 1011116}]})"));
         d["materials"][0]["parameters"][1]["value"] = "nobody";
       },
       "materials[0].shaders[2].children[0].ref: duplicate reference 'n' (first at "
       "materials[0].shaders[0].ref)"},
      {[](Json& d) { d["materials"][0]["shaders"][0]["ref"] = ""; },
       "materials[0].shaders[0].ref: a reference cannot be empty"},
      {[](Json& d) { d["materials"][0]["shaders"][0].erase("type"); },
       "materials[0].shaders[0]: missing key 'type'"},
      {[](Json& d) { d["materials"][0]["parameters"][1]["value"] = "nobody"; },
       "materials[0].parameters[1].value: link to unknown reference 'nobody'"},
      {[](Json& d) { d["materials"][0]["parameters"][1]["value"] = ""; },
       "materials[0].parameters[1].value: an empty reference (write null for an empty link)"},
      {[](Json& d) { d["materials"][0]["parameters"][1]["value"] = 3; },
       "materials[0].parameters[1].value: expected a reference or null, got an integer"},
      {[&](Json& d) {
         shaderParam(d).erase("id");
         shaderParam(d)["name"] = "VAPORA_NOPE";
       },
       "materials[0].shaders[1].parameters[0].name: unknown parameter name 'VAPORA_NOPE'"},
      {[&](Json& d) { shaderParam(d)["name"] = "VAPORA_OFFSET_U"; },
       "materials[0].shaders[1].parameters[0]: name 'VAPORA_OFFSET_U' is id 1021, not 1020"},
      {[](Json& d) {
         // Resolve knows VAPORA_SCALE, but this entry belongs to a material, so the name cannot
         // replace the id.
         d["materials"][0]["parameters"][0].erase("id");
         d["materials"][0]["parameters"][0]["name"] = "VAPORA_SCALE";
       },
       "materials[0].parameters[0].name: names are only known for Vapora shader parameters; give "
       "an "
       "'id'"},
      {[&](Json& d) {
         knot(d)["color"] = Json::array({1, 1});
       },
       "knots[0].color: expected 3 components r, g, b, got 2"},
      {[&](Json& d) { knot(d).erase("position"); }, "knots[0]: missing key 'position'"},
      {[&](Json& d) { knot(d)["interpolation"] = "smooth"; },
       "knots[0].interpolation: expected an int32, got a string"},
      {[&](Json& d) {
         // Puts a copy of the gradient entry into that gradient's own settings, so the nesting is
         // one level deep and not circular.
         d["materials"][0]["shaders"][1]["parameters"][1]["value"]["settings"] =
             Json::array({d["materials"][0]["shaders"][1]["parameters"][1]});
       },
       "value.settings[0].type: a gradient's settings cannot hold a gradient"},
      {[](Json& d) {
         // The innermost braces are the key and its value, the next ones make the object, and the
         // outer ones list the array's elements.
         d["materials"][0]["shaders"][1]["layers"] = Json::array({{{"kind", 2.5}}});
       },
       "materials[0].shaders[1].layers[0].kind: expected an int32, got a number"},
  };
  for (const auto& c : cases) {
    // Each case edits a fresh document, so one case's damage does not carry over into the next.
    Json document = BaseDocument();
    c.edit(document);
    std::string error;
    EXPECT_FALSE(ParseScene(document.dump(), Resolve, "broken.json", error)) << c.error;
    EXPECT_THAT(error, StartsWith("broken.json: "));
    EXPECT_THAT(error, HasSubstr(c.error));
  }
}

TEST(SceneJsonTest, TextThatIsNotAUsableDocumentIsRefused) {
  // Positions count from 1: the second text has 11 characters, so the input ends unexpectedly at
  // column 12. The brackets nest 150 deep, well over the limit of 100.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "broken.json: not JSON: "},
      {"{\"format\": ", "broken.json: not JSON: parse error at line 1, column 12"},
      {"{\"a\": \"line\nbreak\"}", "broken.json: not JSON: "},
      {"[1e400]", "broken.json: not JSON: number overflow"},
      {std::string(150, '[') + std::string(150, ']'), "broken.json: nested deeper than 100 levels"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScene(c.text, nullptr, "broken.json", error));
    EXPECT_THAT(error, StartsWith(c.error));
    // Errors must stay on one line even when the offending text holds a line break, as the third
    // case does.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(SceneJsonTest, ShaderNestingIsBounded) {
  // Builds from the inside out: s0 is the innermost shader and each pass wraps the last result as
  // the only child of a new one. A depth of 1 skips the loop and gives s0 alone.
  const auto nested = [](int depth) {
    Json shader = {{"ref", "s0"}, {"type", kLayerShaderType}};
    for (int i = 1; i < depth; ++i) {
      shader = {{"ref", "s" + std::to_string(i)},
                {"type", kLayerShaderType},
                {"children", Json::array({shader})}};
    }
    Json d = BaseDocument();
    d["materials"][0]["shaders"] = Json::array({shader});
    // The base material links to v, which is gone once the shaders are replaced; left in, the link
    // would be refused and hide the depth check.
    d["materials"][0]["parameters"] = Json::array();
    return d.dump();
  };
  std::string error;
  EXPECT_TRUE(ParseScene(nested(kMaxShaderDepth), nullptr, "deep.json", error)) << error;
  // 33 shaders make only 69 JSON levels, 5 down to the first shader and 2 for each of the 32 below
  // it, so the JSON bound of 100 does not refuse this first.
  EXPECT_FALSE(ParseScene(nested(kMaxShaderDepth + 1), nullptr, "deep.json", error));
  EXPECT_THAT(error, HasSubstr("children: shaders nested deeper than 32 levels"));
}

// Every prefix and a few byte substitutions of a real document: an error or
// a scene, never a crash (run under the sanitizers to see more). The byte
// positions are split into shards that CTest can run side by side, since a
// sanitizer build takes minutes over all of them.
constexpr std::size_t kMangleShards = 8;

class MangledDocuments : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MangledDocuments, NeverCrash) {
  const std::string text = SceneToText(RichScene(), NameOf);
  // Shard 3 takes positions 3, 11, 19 and so on. The eight shards together cover each position
  // once, provided the step equals the number of shards.
  for (std::size_t n = GetParam(); n < text.size(); n += kMangleShards) {
    std::string error;
    // The cut is a view into the longer text with no terminating zero after it, so the reader must
    // go by its length. A cut may still load, for instance when it drops only trailing white
    // space, so just a refusal is checked for its message.
    if (!ParseScene(std::string_view(text).substr(0, n), Resolve, "cut.json", error)) {
      ASSERT_FALSE(error.empty());
    }
    // A quote opens or closes strings, a brace changes the nesting, a digit alters numbers, a zero
    // byte would end a C string early, and 0xff does not occur in valid UTF-8.
    for (const char c : {'"', '{', '9', '\0', '\xff'}) {
      std::string mangled = text;
      mangled[n] = c;
      // Drops the message of the cut or of the previous byte, so the check below sees only this
      // attempt's error.
      error.clear();
      if (!ParseScene(mangled, Resolve, "mangled.json", error)) {
        ASSERT_EQ(error.find('\n'), std::string::npos) << error;
      }
    }
  }
}

// Range leaves out its end, giving shards 0 to 7, the starting offsets that a step of
// kMangleShards needs.
INSTANTIATE_TEST_SUITE_P(Shards, MangledDocuments, ::testing::Range<std::size_t>(0, kMangleShards));

TEST_F(SceneFileTest, SaveThenLoadKeepsTheScene) {
  const fs::path path = dir_ / "scene.json";
  ASSERT_EQ(SaveScene(path, RichScene(), NameOf), "");
  std::string error;
  const auto back = LoadScene(path, Resolve, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, RichScene());
  // One entry means that saving left no second file beside the scene.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SceneFileTest, UnloadableScenesAreNotSavedAndTheOldFileStays) {
  const fs::path path = dir_ / "scene.json";
  ASSERT_EQ(SaveScene(path, DefaultScene(), nullptr), "");
  const std::string before = ReadText(path);

  Scene duplicate = DefaultScene();
  // Copying the material repeats its shader's reference, so the second use is found in
  // materials[1].
  duplicate.materials.push_back(duplicate.materials[0]);
  Scene dangling = DefaultScene();
  // The default material already has two entries, the channel switch and its link, which makes
  // this one parameters[2] in the expected error.
  dangling.materials[0].parameters.setLink(8007, "gone");
  Scene noSettings = DefaultScene();
  noSettings.renderSettings.clear();
  const struct {
    Scene scene;
    std::string error;
  } cases[] = {
      {duplicate,
       "materials[1].shaders[0].ref: duplicate reference 'vapora' (first at "
       "materials[0].shaders[0].ref)"},
      {dangling, "materials[0].parameters[2].value: link to unknown reference 'gone'"},
      {noSettings, "renderSettings: a scene needs at least one render setting"},
  };
  for (const auto& c : cases) {
    // A refused save returns the same path and reason a load would give, but behind "cannot save"
    // and the target file in place of the document's name.
    EXPECT_EQ(SaveScene(path, c.scene, nullptr), "cannot save '" + path.string() + "': " + c.error);
  }
  // Saving does not create missing folders; the system's reason is passed on.
  EXPECT_EQ(
      SaveScene(dir_ / "absent" / "x.json", DefaultScene(), nullptr),
      "cannot save '" + (dir_ / "absent" / "x.json").string() + "': No such file or directory");
  // Checked after all the failures, so none of them may have truncated or replaced the good file,
  // or left another one behind.
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SceneFileTest, LoadErrorsNameTheFile) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded. Its "n" could begin null, so the fault lies at column 2.
  std::ofstream(dir_ / "garbage.json") << "not json";
  const struct {
    fs::path path;
    std::string error;
  } cases[] = {
      {dir_ / "absent.json", ": cannot read: No such file or directory"},
      {dir_, ": cannot read: is a folder"},
      {dir_ / "garbage.json", ": not JSON: parse error at line 1, column 2"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadScene(c.path, nullptr, error));
    EXPECT_THAT(error, StartsWith(c.path.string() + c.error));
  }
}

// The text is made a shader at a time; it is byte for byte the text of the
// whole document, whatever is empty and whatever is nested.
TEST(SceneText, IsTheWholeDocumentsTextByteForByte) {
  // Has no render settings, so it could not be saved or loaded; making text does no such check and
  // has to cope with the empty list.
  Scene bare;
  Scene settingsOnly;
  settingsOnly.renderSettings.resize(1);
  Scene emptyMaterials = settingsOnly;
  emptyMaterials.materials.resize(2);
  emptyMaterials.materials[1].name = "second";
  Scene parametersOnly = settingsOnly;
  parametersOnly.materials.resize(1);
  parametersOnly.materials[0].parameters.setBool(ChannelEnableParam(0), true);
  Scene shadersOnly = settingsOnly;
  shadersOnly.materials.resize(1);
  shadersOnly.materials[0].shaders.resize(2);
  shadersOnly.materials[0].shaders[0].reference = "a";
  shadersOnly.materials[0].shaders[1].reference = "b";
  Scene mixed = RichScene();
  // Puts a material with only a name between ones that hold shaders, so the joins between full and
  // empty parts are compared too.
  mixed.materials.push_back(emptyMaterials.materials[1]);
  mixed.materials.push_back(shadersOnly.materials[0]);
  mixed.materials.back().shaders[0].reference = "c";
  mixed.materials.back().shaders[1].reference = "d";
  for (const Scene* scene :
       {&bare, &settingsOnly, &emptyMaterials, &parametersOnly, &shadersOnly, &mixed}) {
    // An empty IdToName must work as well as a real one; it leaves the names out of the text.
    for (const IdToName& name : {IdToName(NameOf), IdToName()}) {
      // PrettyJson lays out the complete tree at once and serves as the reference, so a change to
      // its layout has to be matched in SceneToText.
      EXPECT_EQ(SceneToText(*scene, name), PrettyJson(SceneToJson(*scene, name)));
    }
  }
}

}  // namespace
}  // namespace vh::scene
