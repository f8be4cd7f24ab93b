// What building a scene costs by the host's count (core/node_cost.h): the
// same number on every system and build, so these are exact, and the
// budget refuses at the first byte past it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "command/scene_bridge.h"
#include "command/session.h"
#include "scene/scene_json.h"

namespace {

using vh::command::BuildScene;
using vh::command::SceneOverBudget;

std::string SceneWith(const std::string& shaders) {
  return R"({"format": "vapora-scene", "version": 1, "renderSettings": [{"parameters": []}],
    "materials": [{"type": 5703, "parameters": [], "shaders": [)" +
         shaders + "]}]}";
}

vh::scene::Scene Parsed(const std::string& text) {
  std::string error;
  auto scene = vh::scene::ParseScene(text, vh::scene::NameToId(), "s.json", error);
  EXPECT_TRUE(scene) << error;
  return scene ? *scene : vh::scene::Scene();
}

// The document, one render setting and one material, each with an empty name.
constexpr std::uint64_t kEmptyScene = 256 + (256 + 64) + (512 + 64);
// A noise shader with its five entries, and its reference counted twice.
constexpr std::uint64_t kNoise = 256 + 5 * 64;
std::uint64_t Reference(const std::string& ref) {
  return 2 * (64 + ref.size());
}
// A Vapora shader: its object, the 41 entries its Init writes (the
// gradient with five knots and one setting among them) and its noise child.
constexpr std::uint64_t kVapora = 1024 + 41 * 64 + (96 + 5 * 64 + 64) + kNoise;

struct CostCase {
  const char* what;
  std::string shaders;
  std::uint64_t cost;
};

class SceneCost : public ::testing::TestWithParam<CostCase> {};

TEST_P(SceneCost, IsTheDocumentedCountAndTheBudgetStopsAtItsLastByte) {
  const CostCase& c = GetParam();
  const vh::scene::Scene scene = Parsed(SceneWith(c.shaders));
  {
    vh::command::Session session(VAPORA_TEST_PLUGIN_DIR);
    EXPECT_EQ(BuildScene(session.host(), scene, c.cost).cost, c.cost);
  }
  vh::command::Session session(VAPORA_TEST_PLUGIN_DIR);
  EXPECT_THROW(BuildScene(session.host(), scene, c.cost - 1), SceneOverBudget);
}

// The figure the scene files' page gives.
TEST(SceneCostOfTheDefaultScene, IsTheDocumentedFigure) {
  vh::command::Session session(VAPORA_TEST_PLUGIN_DIR);
  EXPECT_EQ(session.open("").cost, 6352u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneCost,
    ::testing::Values(
        CostCase{"empty", "", kEmptyScene},
        CostCase{"noise", R"({"ref": "n", "type": 1011116})",
                 kEmptyScene + kNoise + Reference("n")},
        CostCase{"named noise with a text", R"({"ref": "noise", "type": 1011116, "name": "Grain",
           "parameters": [{"id": 9, "type": "string", "value": "abc"}]})",
                 kEmptyScene + kNoise + Reference("noise") + (64 + 5) + (64 + 32 + 3)},
        CostCase{"a layer shader with one layer",
                 R"({"ref": "l", "type": 1011123, "layers": [{"kind": 2, "parameters": [
           {"id": 2002, "type": "link", "value": "n"}, {"id": 2003, "type": "float", "value": 1}]}],
           "children": [{"ref": "n", "type": 1011116}]})",
                 kEmptyScene + 256 + Reference("l") + (128 + 2 * 64) + kNoise + Reference("n")},
        CostCase{"vapora", R"({"ref": "v", "type": 1063482})",
                 kEmptyScene + kVapora + Reference("v")},
        CostCase{"two vapora", R"({"ref": "v", "type": 1063482}, {"ref": "w", "type": 1063482})",
                 kEmptyScene + 2 * kVapora + Reference("v") + Reference("w")},
        CostCase{"vapora with a longer gradient", R"({"ref": "v", "type": 1063482, "parameters": [
           {"id": 6504, "type": "gradient", "value": {
             "settings": [{"id": 1002, "type": "int32", "value": 0}], "knots": [{"position": 0, "color": [0, 0, 0]},
             {"position": 0.5, "color": [1, 0, 0]}, {"position": 0.7, "color": [0, 1, 0]},
             {"position": 0.8, "color": [0, 0, 1]}, {"position": 0.9, "color": [1, 1, 0]},
             {"position": 1, "color": [1, 1, 1]}]}}]})",
                 kEmptyScene + kVapora + 64 + Reference("v")}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

}  // namespace
