// Which parameters the attribute editor enables, by band switches, aspect
// mode, render engine and the node's place in its material.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "editor_fixture.h"

namespace {

using namespace editor_test;
using Ids = std::vector<std::int32_t>;

// Where the node under test sits: directly in the colour or the alpha channel, or as a layer of a
// layer shader in the alpha channel.
enum class Placement { Colour, Alpha, AlphaInLayers };

// One scene and the answers expected in it. An id in neither list is not checked for that case, so
// a row needs to name only the ids it is about.
struct EnablingCase {
  const char* name;
  bool bands[4];
  std::int32_t aspectMode;
  std::optional<std::int32_t> engine;  // none: no render settings at all
  Placement placement;
  Ids enabled;
  Ids disabled;
};

constexpr std::int32_t kStandard = 0;
constexpr std::int32_t kPhysical = 1023342;
constexpr std::int32_t kForeign = 1029525;
constexpr std::int32_t kNoEngineEntry = INT32_MIN;  // render settings without the entry

// Parameters that never depend on anything, and ids the node does not own.
const Ids kAlwaysEnabled = {1000, 1005, 1010,  1015,  1020, 1021, 1022, 1023, 5000, 5001,
                            5002, 5003, 5004,  5005,  6002, 6500, 6501, 6502, 6503, 6504,
                            6505, 6506, 11002, 11003, 1,    2,    1024, 6001, 6005, 99999};

// Makes the node and puts it in its place. The node is returned in every case, never the layer
// shader around it, since the enabling questions are put to the node.
VhNode* Place(EditorHost& scene, Placement placement) {
  if (placement != Placement::AlphaInLayers) {
    return scene.vaporaIn(placement == Placement::Alpha ? kAlpha : kColour);
  }
  // The first Vapora node of the layer shader, behind a layer of another kind.
  VhNode* layers = scene.layerShader();
  // Added before the Vapora node, so a search that looked only at the first layer would miss the
  // node and fail the AlphaInLayers case.
  scene.host.addShaderLayer(layers, scene.host.createShader(vh::kTypeNoiseShader));
  VhNode* node = scene.vapora();
  scene.host.addShaderLayer(layers, node);
  scene.host.setChannelShader(scene.material, kAlpha, layers);
  return node;
}

TEST(Enabling, FollowsBandsAspectEngineAndPlacement) {
  // The ids of a band that follow its own switch alone. The fourth id after each switch (1004,
  // 1009, 1014, 1019) is left out, because it depends on the other bands too.
  const Ids band1 = {1001, 1002, 1003}, band2 = {1006, 1007, 1008}, band3 = {1011, 1012, 1013},
            band4 = {1016, 1017, 1018};
  // Strings the lists together in the order given, so a row can mix whole bands with single ids.
  const auto join = [](std::initializer_list<Ids> parts) {
    Ids all;
    for (const Ids& p : parts) {
      all.insert(all.end(), p.begin(), p.end());
    }
    return all;
  };

  // Of 1004, 1009, 1014 and 1019 only the one of the highest band switched on is enabled: bands 1
  // and 3 give 1014, bands 2 and 4 give 1019, no band gives none. 6003 needs aspect mode 1; modes
  // 0 and 2 disable it. 6004 needs a place in the alpha channel, whatever the engine. 6000 is
  // disabled only by the foreign engine, while 11001 is disabled by that engine and also by a
  // place in the alpha channel.
  const EnablingCase cases[] = {
      {"defaults in the colour channel",
       {true, true, false, false},
       0,
       kStandard,
       Placement::Colour,
       join({band1, band2, {1009, 6000, 11001}}),
       join({band3, band4, {1004, 1014, 1019, 6003, 6004}})},
      {"bands 1, 2 and 3",
       {true, true, true, false},
       0,
       kStandard,
       Placement::Colour,
       join({band1, band2, band3, {1014}}),
       join({band4, {1004, 1009, 1019}})},
      {"band 2 alone",
       {false, true, false, false},
       0,
       kStandard,
       Placement::Colour,
       join({band2, {1009}}),
       join({band1, band3, band4, {1004, 1014, 1019}})},
      {"band 1 alone",
       {true, false, false, false},
       0,
       kStandard,
       Placement::Colour,
       join({band1, {1004}}),
       join({band2, {1009, 1014, 1019}})},
      {"band 3 alone",
       {false, false, true, false},
       0,
       kStandard,
       Placement::Colour,
       join({band3, {1014}}),
       join({band1, band2, {1004, 1009, 1019}})},
      {"bands 1 and 3",
       {true, false, true, false},
       0,
       kStandard,
       Placement::Colour,
       join({band1, band3, {1014}}),
       {1004, 1009, 1019}},
      {"bands 2 and 4",
       {false, true, false, true},
       0,
       kStandard,
       Placement::Colour,
       join({band2, band4, {1019}}),
       join({band1, band3, {1004, 1009, 1014}})},
      {"bands 1 and 4",
       {true, false, false, true},
       0,
       kStandard,
       Placement::Colour,
       join({band1, band4, {1019}}),
       join({band2, band3, {1004, 1009, 1014}})},
      {"all four bands",
       {true, true, true, true},
       0,
       kStandard,
       Placement::Colour,
       join({band1, band2, band3, band4, {1019}}),
       {1004, 1009, 1014}},
      {"no band",
       {false, false, false, false},
       0,
       kStandard,
       Placement::Colour,
       {},
       join({band1, band2, band3, band4, {1004, 1009, 1014, 1019}})},
      {"custom aspect",
       {true, true, false, false},
       1,
       kStandard,
       Placement::Colour,
       {6003},
       {6004}},
      {"render aspect", {true, true, false, false}, 2, kStandard, Placement::Colour, {}, {6003}},
      {"physical engine",
       {true, true, false, false},
       0,
       kPhysical,
       Placement::Colour,
       {6000, 11001},
       {}},
      {"foreign engine",
       {true, true, false, false},
       0,
       kForeign,
       Placement::Colour,
       {},
       {6000, 11001, 6004}},
      {"render settings without an engine",
       {true, true, false, false},
       0,
       kNoEngineEntry,
       Placement::Colour,
       {6000, 11001},
       {6004}},
      {"no render settings",
       {true, true, false, false},
       0,
       std::nullopt,
       Placement::Colour,
       {6000, 11001},
       {6004}},
      {"the alpha shader itself",
       {true, true, false, false},
       0,
       kStandard,
       Placement::Alpha,
       {6004, 6000},
       {11001}},
      {"the first Vapora in the alpha channel's layers",
       {true, true, false, false},
       0,
       kStandard,
       Placement::AlphaInLayers,
       {6004, 6000},
       {11001}},
      {"alpha shader with a foreign engine",
       {true, true, false, false},
       1,
       kForeign,
       Placement::Alpha,
       {6004, 6003},
       {6000, 11001}},
  };

  for (const EnablingCase& c : cases) {
    // A new host for each case, so no switch, render setting or channel shader carries over from
    // the row before.
    EditorHost scene;
    if (c.engine) {
      scene.renderWith(*c.engine);
      // The marker value has just been written as if it were an engine. Erasing the entry leaves
      // render settings that exist but name no engine, unlike the nullopt case, where none are
      // created.
      if (*c.engine == kNoEngineEntry) {
        scene.host.container(scene.host.activeRenderSettings(scene.document))
            .erase(vh::kRenderEngine);
      }
    }
    VhNode* node = Place(scene, c.placement);
    // All four switches are written, the false ones too, so no row relies on the defaults of a new
    // node.
    for (int n = 0; n < 4; ++n) {
      scene.host.container(node).setBool(kBandEnable[n], c.bands[n]);
    }
    scene.host.container(node).setInt32(kAspectMode, c.aspectMode);

    // Asked only once the scene is complete. EXPECT lets the loop go on after a wrong answer, so
    // one run reports every wrong id with its case name.
    for (const std::int32_t id : c.enabled) {
      EXPECT_TRUE(scene.host.parameterEnabled(node, id)) << c.name << ": " << id;
    }
    for (const std::int32_t id : c.disabled) {
      EXPECT_FALSE(scene.host.parameterEnabled(node, id)) << c.name << ": " << id;
    }
    // Repeated for every case, to show that no mix of bands, aspect, engine and placement disables
    // these, and that ids the node does not own are answered with true.
    for (const std::int32_t id : kAlwaysEnabled) {
      EXPECT_TRUE(scene.host.parameterEnabled(node, id)) << c.name << ": " << id;
    }
  }
}

}  // namespace
