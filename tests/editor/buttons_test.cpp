// The about and help buttons, and that every message reaches the base
// handler exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/description.h"
#include "editor_fixture.h"

namespace {

using namespace editor_test;

TEST(Buttons, AboutShowsTheThreeLineTextWithOneOkButton) {
  EditorHost scene;
  VhNode* node = scene.vaporaIn(kColour);
  // A copy of the counters, so the difference taken after the press leaves out calls made while
  // the host and the node were set up.
  const auto before = scene.host.counters();
  EXPECT_TRUE(scene.host.pressButton(node, kButtonAbout));
  EXPECT_EQ(scene.host.counters().baseMessageCalls - before.baseMessageCalls, 1);

  const auto boxes = scene.host.messageBoxes();
  // Ends the test when the count is wrong, because boxes[0] below must not be read from an empty
  // vector.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, 48);  // OK with the exclamation icon
  const std::string& text = boxes[0].text;
  // Searching backwards from position 0 can match only at the very start, so this checks the title
  // line as a prefix and leaves the wording of the other two lines open.
  EXPECT_EQ(text.rfind("Vapora Shader v1.0, June 2025\n", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  // Two newlines make three lines only if the text does not end in one: "a\nb\nc" passes, "a\nb\n"
  // would be two lines and fails here.
  EXPECT_NE(text.back(), '\n');
  EXPECT_TRUE(scene.host.openedFiles().empty());
}

TEST(Buttons, HelpOpensTheDocumentBesideThePlugin) {
  EditorHost scene;
  VhNode* node = scene.vaporaIn(kColour);
  const auto before = scene.host.counters();
  EXPECT_TRUE(scene.host.pressButton(node, kButtonHelp));
  EXPECT_EQ(scene.host.counters().baseMessageCalls - before.baseMessageCalls, 1);

  const auto opened = scene.host.openedFiles();
  ASSERT_EQ(opened.size(), 1u);
  const std::filesystem::path expected =
      std::filesystem::path(VAPORA_TEST_PLUGIN_DIR) / "vaporashader.pdf";
  // Both sides are normalised as text, so a "." or a doubled separator in either path does not
  // fail the comparison.
  EXPECT_EQ(std::filesystem::path(opened[0]).lexically_normal(), expected.lexically_normal());
  EXPECT_TRUE(scene.host.messageBoxes().empty());
}

TEST(Buttons, OtherMessagesOnlyReachTheBaseHandler) {
  EditorHost scene;
  VhNode* node = scene.vaporaIn(kColour);
  VhNode* alpha = scene.host.createShader(vh::kTypeNoiseShader);
  // A known shader in the alpha channel, so that the check at the end can tell if one of the
  // messages replaced it.
  scene.host.setChannelShader(scene.material, kAlpha, alpha);

  struct Sent {
    const char* name;
    std::int32_t type;
    std::int32_t button;  // 0: the message carries no data
  };
  const Sent messages[] = {
      {"another button", VH_MSG_DESCRIPTION_COMMAND, 1001},
      {"an unknown button", VH_MSG_DESCRIPTION_COMMAND, 4711},
      {"a command without data", VH_MSG_DESCRIPTION_COMMAND, 0},
      {"update", VH_MSG_UPDATE, 0},
      {"an unknown message", 1234, 0},
      {"a button id in another message", 1234, kButtonAbout},
  };
  for (const Sent& m : messages) {
    const auto before = scene.host.counters();
    VhDescriptionCommand command{};
    // Built for every row, but a row whose button is 0 sends a null pointer instead. The last row
    // carries the about button's id under another message type, so the id alone must not open the
    // box.
    command.id = vh::SingleLevelId(m.button, VH_DTYPE_BUTTON);
    const bool answer = scene.host.message(node, m.type, m.button != 0 ? &command : nullptr);
    EXPECT_TRUE(answer) << m.name;  // what the base handler answers
    const auto after = scene.host.counters();
    EXPECT_EQ(after.baseMessageCalls - before.baseMessageCalls, 1) << m.name;
    EXPECT_EQ(after.events, before.events) << m.name;
  }
  EXPECT_TRUE(scene.host.messageBoxes().empty());
  EXPECT_TRUE(scene.host.openedFiles().empty());
  EXPECT_EQ(scene.host.channelShader(scene.material, kAlpha), alpha);
}

// The plug-in reads the host's command record itself: a depth out of range
// names no button, whatever its first level holds.
TEST(Buttons, ACommandOfADepthOutOfRangeNamesNoButton) {
  EditorHost scene;
  VhNode* node = scene.vaporaIn(kColour);
  struct Case {
    std::int32_t depth;
    bool shows;  // whether the about box opens
  };
  const Case cases[] = {
      {1, true},  // the depths a descriptor may have
      {VH_DESCID_MAX_DEPTH, true},
      {0, false},  // and those it may not
      {-1, false},
      {VH_DESCID_MAX_DEPTH + 1, false},
      {INT32_MAX, false},
      {INT32_MIN, false},
  };
  // The host keeps the boxes of earlier rounds, so this is a running total: 1 and 2 after the two
  // valid depths, then still 2 after each of the five others.
  std::size_t boxes = 0;
  for (const Case& c : cases) {
    VhDescriptionCommand command{};
    // Every level names the about button, so the depth, set afterwards, is all that differs
    // between the cases.
    for (VhDescLevel& level : command.id.levels) {
      level = VhDescLevel{kButtonAbout, VH_DTYPE_BUTTON, 0};
    }
    command.id.depth = c.depth;
    const auto before = scene.host.counters();
    EXPECT_TRUE(scene.host.message(node, VH_MSG_DESCRIPTION_COMMAND, &command)) << c.depth;
    EXPECT_EQ(scene.host.counters().baseMessageCalls - before.baseMessageCalls, 1) << c.depth;
    boxes += c.shows ? 1 : 0;
    EXPECT_EQ(scene.host.messageBoxes().size(), boxes) << c.depth;
  }
  EXPECT_TRUE(scene.host.openedFiles().empty());
}

}  // namespace
