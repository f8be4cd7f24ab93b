// The plug-in's own resource folder, as the host loads it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../../source/vapora_params.h"
#include "resources/resource_folder.h"

namespace vh::res {
namespace {

// Loads the plug-in's resource folder once per test and checks the result against the ids in the
// plug-in's own header. A hand-written table of saved parameters is looked up in the loaded
// description, so a change on either side alone makes a test fail. The other tests pin the texts
// and choices an editor would show, compare the English and German tables, and ask for a language
// the folder lacks. The tests share no mutable state, so they can run in any order.
const std::filesystem::path kPluginRes = std::filesystem::path(VAPORA_TEST_SOURCE_DIR) / "res";

ResourceFolder LoadPluginRes(const std::string& language) {
  std::string error;
  auto folder = LoadResourceFolder(kPluginRes, language, error);
  if (!folder) {
    // ADD_FAILURE records the loader's message without returning. The fatal FAIL and ASSERT macros
    // can't be used here, because they need a function returning void.
    ADD_FAILURE() << error;
    return {};
  }
  // Without the move, the folder would be copied out of its holder, since *folder is an lvalue.
  return std::move(*folder);
}

// One expected parameter. The id is written out as a number, independent of the header, so that
// renumbering a constant there shows up as a mismatch with pluginId.
struct SavedParam {
  std::int32_t id;
  const char* symbol;
  ParamKind kind;
  std::int32_t pluginId;  // what the plug-in's code uses
};

// Uses the symbol twice: #symbol keeps its spelling as text, while the bare symbol yields its
// value from the header. SAVED(1020, VAPORA_SCALE, Float) becomes { 1020, "VAPORA_SCALE",
// ParamKind::Float, VAPORA_SCALE }.
#define SAVED(id, symbol, kind) \
  { id, #symbol, ParamKind::kind, symbol }

// Saved with every scene: these must never change.
const SavedParam kSavedParams[] = {
    SAVED(1000, VAPORA_BAND1_ENABLE, Bool),
    SAVED(1001, VAPORA_BAND1_VALUE, Float),
    SAVED(1002, VAPORA_BAND1_WIDTH, Float),
    SAVED(1003, VAPORA_BAND1_BLEND, Float),
    SAVED(1004, VAPORA_BAND1_FALLOFF, Float),
    SAVED(1005, VAPORA_BAND2_ENABLE, Bool),
    SAVED(1006, VAPORA_BAND2_VALUE, Float),
    SAVED(1007, VAPORA_BAND2_WIDTH, Float),
    SAVED(1008, VAPORA_BAND2_BLEND, Float),
    SAVED(1009, VAPORA_BAND2_FALLOFF, Float),
    SAVED(1010, VAPORA_BAND3_ENABLE, Bool),
    SAVED(1011, VAPORA_BAND3_VALUE, Float),
    SAVED(1012, VAPORA_BAND3_WIDTH, Float),
    SAVED(1013, VAPORA_BAND3_BLEND, Float),
    SAVED(1014, VAPORA_BAND3_FALLOFF, Float),
    SAVED(1015, VAPORA_BAND4_ENABLE, Bool),
    SAVED(1016, VAPORA_BAND4_VALUE, Float),
    SAVED(1017, VAPORA_BAND4_WIDTH, Float),
    SAVED(1018, VAPORA_BAND4_BLEND, Float),
    SAVED(1019, VAPORA_BAND4_FALLOFF, Float),
    SAVED(1020, VAPORA_SCALE, Float),
    SAVED(1021, VAPORA_OFFSET_U, Float),
    SAVED(1022, VAPORA_OFFSET_V, Float),
    SAVED(1023, VAPORA_ROTATION, Float),
    SAVED(5000, VAPORA_NOISE_STRENGTH, Float),
    SAVED(5001, VAPORA_NOISE_CHILD_1002, Float),
    SAVED(5002, VAPORA_NOISE_CHILD_1024, Int32),
    SAVED(5003, VAPORA_NOISE_CHILD_1001, Int32),
    SAVED(5004, VAPORA_NOISE_STRENGTH_U, Float),
    SAVED(5005, VAPORA_NOISE_STRENGTH_V, Float),
    SAVED(6000, VAPORA_MATERIAL_2004_OFF, Bool),
    SAVED(6002, VAPORA_ASPECT_MODE, Int32),
    SAVED(6003, VAPORA_ASPECT, Float),
    SAVED(6004, VAPORA_ALPHA_GAIN, Float),
    SAVED(6500, VAPORA_GRADE_OFFSET, Float),
    SAVED(6501, VAPORA_GRADE_CONTRAST, Float),
    SAVED(6502, VAPORA_GRADE_SATURATION, Float),
    SAVED(6503, VAPORA_GRADE_POWER, Float),
    SAVED(6504, VAPORA_GRADIENT, Gradient),
    SAVED(6505, VAPORA_GRADIENT_MODE, Int32),
    SAVED(6506, VAPORA_GRADIENT_OFFSET, Float),
    SAVED(11001, VAPORA_BUTTON_ALPHA_COPY, Button),
    SAVED(11002, VAPORA_BUTTON_ABOUT, Button),
    SAVED(11003, VAPORA_BUTTON_HELP, Button),
};

TEST(PluginResources, DescriptionHoldsEveryParameterWithItsKind) {
  const ResourceFolder folder = LoadPluginRes("en-US");
  EXPECT_EQ(folder.string(20000), "Vapora");
  const Description* d = folder.findDescription("XVapora");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->label, "Vapora");
  // Group ids are gathered in a pass of their own, so the check below doesn't depend on groups
  // being listed before their members.
  std::set<std::int32_t> groups;
  for (const DescParam& p : d->params) {
    if (p.kind == ParamKind::Group) {
      groups.insert(p.id);
    }
  }
  for (const SavedParam& saved : kSavedParams) {
    SCOPED_TRACE(saved.symbol);
    const DescParam* p = d->find(saved.id);
    // Fatal, because the lines below dereference p.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->symbol, saved.symbol);
    EXPECT_EQ(p->kind, saved.kind);
    EXPECT_EQ(saved.pluginId, saved.id);
    // A set holds an id at most once, so the count is 1 when the parent is a group of this
    // description and 0 when it is not.
    EXPECT_EQ(groups.count(p->groupId), 1u) << "every parameter sits in a group";
  }
  // 6001 and 6005 stay free.
  EXPECT_EQ(d->find(6001), nullptr);
  EXPECT_EQ(d->find(6005), nullptr);
}

TEST(PluginResources, EditorPresentation) {
  const ResourceFolder folder = LoadPluginRes("en-US");
  const Description& d = *folder.findDescription("XVapora");
  // Pairs each choice's stored value with its label in the description's order. The vectors
  // compare element by element, so reordering the choices fails as well. The id must exist, as the
  // result of find is dereferenced unchecked.
  const auto items = [&](std::int32_t id) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (const CycleItem& item : d.find(id)->cycle) {
      out.emplace_back(item.value, item.label);
    }
    return out;
  };
  using Items = std::vector<std::pair<std::int32_t, std::string>>;
  // The parentheses around Items{...} are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(items(6002), (Items{{VAPORA_ASPECT_MODE_NONE, "None"},
                                {VAPORA_ASPECT_MODE_CUSTOM, "Custom"},
                                {VAPORA_ASPECT_MODE_RENDER, "Render Settings"}}));
  EXPECT_EQ(items(6505), (Items{{VAPORA_GRADIENT_MODE_BANDS, "Bands"},
                                {VAPORA_GRADIENT_MODE_RADIAL, "Radial"}}));
  EXPECT_EQ(d.find(1023)->attributes.at("UNIT"), "DEGREE");
  EXPECT_EQ(d.find(11001)->label, "Copy to Alpha Channel");
  EXPECT_EQ(d.find(11002)->label, "About");
  EXPECT_EQ(d.find(11003)->label, "Help");
  EXPECT_EQ(d.find(1001)->label, "Color Offset");  // the label of the default gradient mode
  EXPECT_EQ(d.find(5001)->label, "Noise Octaves");
  EXPECT_EQ(d.find(5002)->label, "Noise Seed");
  EXPECT_EQ(d.find(5003)->label, "Noise Type");
}

// A label equal to its symbol means the table lacks that string.
void ExpectEveryLabelGiven(const Description& d) {
  EXPECT_NE(d.label, d.name);
  // Covers whatever the description lists, groups included, and so reaches further than the table
  // of saved parameters.
  for (const DescParam& p : d.params) {
    EXPECT_NE(p.label, p.symbol);
    for (const CycleItem& item : p.cycle) {
      EXPECT_NE(item.label, item.symbol);
    }
  }
}

TEST(PluginResources, BothLanguagesAreComplete) {
  const ResourceFolder english = LoadPluginRes("en-US");
  const ResourceFolder german = LoadPluginRes("de-DE");
  // Rules out the fallback to English, whose labels would also pass the check for missing strings.
  EXPECT_EQ(german.language, "de-DE");
  EXPECT_EQ(german.string(20000), "Vapora");
  ExpectEveryLabelGiven(*english.findDescription("XVapora"));
  ExpectEveryLabelGiven(*german.findDescription("XVapora"));
  // Sample translations: a German table filled with English text would differ from the symbols
  // too, and only fixed words tell them apart.
  EXPECT_EQ(german.findDescription("XVapora")->find(1020)->label, "Skalierung");
  EXPECT_EQ(german.findDescription("XVapora")->find(11003)->label, "Hilfe");
  // The global strings: the same keys in both, the band values' labels translated.
  const auto keys = [](const ResourceFolder& folder) {
    std::vector<std::int32_t> ids;
    for (const auto& entry : folder.strings) {
      ids.push_back(entry.first);
    }
    return ids;
  };
  EXPECT_EQ(keys(german), keys(english));
  // The same two words that the extreme-value tests expect as labels of 1001, 1006, 1011 and 1016:
  // the first in gradient mode 0, the second in any other.
  EXPECT_EQ(english.string(20001), "Color Offset");
  EXPECT_EQ(english.string(20002), "Brightness");
  EXPECT_EQ(german.string(20001), "Farbversatz");
  EXPECT_EQ(german.string(20002), "Helligkeit");
}

TEST(PluginResources, UnknownLanguageFallsBackToEnglish) {
  const ResourceFolder english = LoadPluginRes("en-US");
  const ResourceFolder french = LoadPluginRes("fr-FR");
  // The folder reports the language it actually loaded, not the one asked for. The fallback must
  // also count as a successful load, or LoadPluginRes would have recorded a failure.
  EXPECT_EQ(french.language, "en-US");
  const auto& a = english.findDescription("XVapora")->params;
  const auto& b = french.findDescription("XVapora")->params;
  // Fatal, since the loop indexes b by the size of a.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].label, b[i].label);
  }
}

}  // namespace
}  // namespace vh::res
