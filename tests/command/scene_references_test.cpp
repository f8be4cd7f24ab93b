// The scene's references both ways, whose indexes are built at the first
// lookup: a reference given after a lookup must still be found, both ways.
#include "command/scene_references.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/host.h"

namespace {

TEST(SceneReferences, EveryReferenceIsFoundBothWaysBeforeAndAfterTheFirstLookup) {
  vh::Host host;
  VhNode* a = host.createShader(vh::kTypeNoiseShader);
  VhNode* b = host.createShader(vh::kTypeNoiseShader);
  VhNode* c = host.createShader(vh::kTypeNoiseShader);
  VhNode* d = host.createShader(vh::kTypeNoiseShader);
  vh::command::SceneReferences references;
  EXPECT_EQ(references.node("a"), nullptr);  // nothing yet, and nothing made up
  references.add(a, "a");
  references.add(b, "b");

  EXPECT_EQ(references.node("b"), b);
  EXPECT_EQ(*references.reference(a), "a");
  references.add(c, "c");  // after both indexes are built
  EXPECT_EQ(references.node("c"), c);
  ASSERT_NE(references.reference(c), nullptr);
  EXPECT_EQ(*references.reference(c), "c");
  EXPECT_EQ(references.node("d"), nullptr);
  EXPECT_EQ(references.reference(d), nullptr);

  std::vector<std::pair<std::string, VhNode*>> inOrder;
  references.forEach([&inOrder](const std::string& reference, VhNode* node) {
    inOrder.emplace_back(reference, node);
  });
  EXPECT_EQ(inOrder, (std::vector<std::pair<std::string, VhNode*>>{{"a", a}, {"b", b}, {"c", c}}));
  EXPECT_EQ(references.size(), 3u);
}

}  // namespace
