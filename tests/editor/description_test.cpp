// The labels of the four band values, which follow the gradient mode, for
// whole and single-parameter description requests, in the language of the
// host's string tables. The registered description labels them with a text
// of no table, so that every label the node writes shows.
#include "core/description.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "editor_fixture.h"

namespace {

using namespace editor_test;

constexpr std::int32_t kBandValues[4] = {1001, 1006, 1011, 1016};
const std::string kResourceLabel = "(resource label)";

void MarkResourceLabels(EditorHost& scene) {
  for (auto& p : scene.host.world().descriptions.at(kVaporaType).description.params) {
    if (p.id == 1001 || p.id == 1006 || p.id == 1011 || p.id == 1016) {
      p.label = kResourceLabel;
    }
  }
}

// Runs the node's description callback on a description the test can see
// whole, also when the request names a single parameter.
struct Described {
  bool result = false;
  std::int32_t flags = 0;
  std::map<std::int32_t, std::string> labels;  // every band value's label
};

Described Describe(VhNode* node, std::optional<std::int32_t> single, std::int32_t flags = 0x100,
                   VhDescription description = {}) {
  if (single) {
    description.single = vh::SingleLevelId(*single);
  }
  auto* plugin = static_cast<vh::PluginShaderNode*>(node);
  Described d;
  d.flags = flags;
  d.result = plugin->callbacks.getDDescription(plugin->instance, node, &description, &d.flags) != 0;
  for (const std::int32_t id : kBandValues) {
    const auto it = description.parameters.find(id);
    d.labels[id] = it != description.parameters.end()
                       ? it->second.getString(vh::desc::kShortName, "<none>")
                       : "<not loaded>";
  }
  return d;
}

TEST(Description, BandValueLabelsFollowTheGradientMode) {
  struct ModeCase {
    const char* language;
    std::int32_t mode;
    const char* label;
  };
  const ModeCase modes[] = {
      {"en-US", 0, "Color Offset"}, {"en-US", 1, "Brightness"},  {"en-US", 7, "Brightness"},
      {"en-US", -1, "Brightness"},  {"de-DE", 0, "Farbversatz"}, {"de-DE", 1, "Helligkeit"},
      {"de-DE", 7, "Helligkeit"},   {"de-DE", -1, "Helligkeit"},
  };
  for (const ModeCase& m : modes) {
    SCOPED_TRACE(m.language);
    EditorHost scene(m.language);
    MarkResourceLabels(scene);
    VhNode* node = scene.vaporaIn(kColour);
    scene.host.container(node).setInt32(kGradientMode, m.mode);
    const auto before = scene.host.counters();

    const vh::EditorView view = scene.host.describe(node);
    EXPECT_TRUE(view.loaded);
    EXPECT_EQ(view.flags & VH_DESCFLAGS_DESC_LOADED, VH_DESCFLAGS_DESC_LOADED);
    EXPECT_EQ(scene.host.counters().baseDescriptionCalls - before.baseDescriptionCalls, 1);
    int relabelled = 0;
    for (const vh::ParameterView& p : view.parameters) {
      const bool bandValue = p.id == 1001 || p.id == 1006 || p.id == 1011 || p.id == 1016;
      if (bandValue) {
        EXPECT_EQ(p.label, m.label) << "mode " << m.mode << ", id " << p.id;
        ++relabelled;
      } else {
        EXPECT_NE(p.label, m.label) << "mode " << m.mode << ", id " << p.id;
      }
    }
    EXPECT_EQ(relabelled, 4) << "mode " << m.mode;
  }
}

TEST(Description, ASingleRequestRelabelsOnlyTheParameterAskedFor) {
  EditorHost scene("de-DE");
  MarkResourceLabels(scene);
  VhNode* node = scene.vaporaIn(kColour);
  scene.host.container(node).setInt32(kGradientMode, 1);

  const Described band3 = Describe(node, 1011);
  EXPECT_EQ(band3.labels.at(1011), "Helligkeit");
  for (const std::int32_t id : {1001, 1006, 1016}) {
    EXPECT_EQ(band3.labels.at(id), kResourceLabel) << id;
  }
  // Other bits of the flags survive; LOADED is added.
  EXPECT_EQ(band3.flags, 0x100 | VH_DESCFLAGS_DESC_LOADED);

  const Described mode = Describe(node, kGradientMode);
  for (const std::int32_t id : kBandValues) {
    EXPECT_EQ(mode.labels.at(id), kResourceLabel) << id;
  }
  EXPECT_EQ(mode.flags, 0x100 | VH_DESCFLAGS_DESC_LOADED);

  // The host's own view of the single request agrees.
  const vh::EditorView view = scene.host.describeParameter(node, 1011);
  ASSERT_EQ(view.parameters.size(), 1u);
  EXPECT_EQ(view.parameters[0].label, "Helligkeit");
}

TEST(Description, AFailedLoadChangesNothingAndAnswersFalse) {
  EditorHost scene("de-DE");
  MarkResourceLabels(scene);
  VhNode* node = scene.vaporaIn(kColour);
  scene.host.container(node).setInt32(kGradientMode, 1);
  // A description already holding the resource labels, as the host had it.
  VhDescription loaded;
  ASSERT_TRUE(vh::LoadDescription(scene.host.world(), loaded, kVaporaType));

  const auto before = scene.host.counters();
  scene.host.faults().failOn(vh::FaultOp::DescriptionLoad, 1);
  const Described d = Describe(node, std::nullopt, 0x100, loaded);
  EXPECT_FALSE(d.result);
  EXPECT_EQ(d.flags, 0x100);
  for (const std::int32_t id : kBandValues) {
    EXPECT_EQ(d.labels.at(id), kResourceLabel) << id;
  }
  // It answers at once, without the base handler.
  EXPECT_EQ(scene.host.counters().baseDescriptionCalls, before.baseDescriptionCalls);
}

// The editor shows the host's own groups from the description's includes:
// the material preview, then the shader base, whose group holds every group
// of the node's own.
TEST(Description, TheBaseGroupsOfTheIncludesHoldTheNodesGroups) {
  constexpr std::int32_t kPreviewGroup = 600;  // Mpreview's ID_MATERIAL_PREVIEW
  constexpr std::int32_t kShaderGroup = 700;   // Xbase's ID_SHADERPROPERTIES
  const std::pair<const char*, std::pair<const char*, const char*>> languages[] = {
      {"en-US", {"Preview", "Shader"}}, {"de-DE", {"Vorschau", "Shader"}}};
  for (const auto& [language, labels] : languages) {
    EditorHost scene(language);
    VhNode* node = scene.vaporaIn(kColour);
    const vh::EditorView view = scene.host.describe(node);
    ASSERT_GE(view.parameters.size(), 3u);
    const vh::ParameterView& preview = view.parameters[0];
    const vh::ParameterView& shader = view.parameters[1];
    EXPECT_EQ(preview.id, kPreviewGroup);
    EXPECT_EQ(preview.dtype, VH_DTYPE_GROUP);
    EXPECT_EQ(preview.label, labels.first) << language;
    EXPECT_EQ(shader.id, kShaderGroup);
    EXPECT_EQ(shader.dtype, VH_DTYPE_GROUP);
    EXPECT_EQ(shader.label, labels.second) << language;
    EXPECT_EQ(preview.groupId, 0);
    EXPECT_EQ(shader.groupId, 0);
    int ownGroups = 0;
    for (std::size_t i = 2; i < view.parameters.size(); ++i) {
      const vh::ParameterView& p = view.parameters[i];
      EXPECT_NE(p.groupId, 0) << p.symbol << ": everything else sits in a group";
      EXPECT_NE(p.groupId, kPreviewGroup) << p.symbol;
      if (p.dtype == VH_DTYPE_GROUP && p.groupId == kShaderGroup) {
        ++ownGroups;
      }
      EXPECT_TRUE(p.enabled || p.dtype != VH_DTYPE_GROUP) << p.symbol;
    }
    EXPECT_EQ(ownGroups, 6) << "Bands, Placement, Noise, Output, Color, Commands";
  }
}

}  // namespace
