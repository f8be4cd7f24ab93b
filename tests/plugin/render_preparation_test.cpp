// What InitRender and FreeRender do to the node's surroundings: the noise
// child's settings and preparations, and the owning material's switch.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/node.h"
#include "core/shading.h"
#include "plugin_fixture.h"

namespace vapora_test {
namespace {

class PluginRenderPreparation : public PluginTest {};

TEST_F(PluginRenderPreparation, WritesThreeChildSettingsBeforePreparingTheChild) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  VhNode* child = childOf(node);
  ASSERT_NE(child, nullptr);
  // Entries 5001, 5002 and 5003 of the node go to 1002, 1024 and 1001 of the child. The seed of 17
  // replaces the 665 that Init stored.
  host.container(node).setFloat(5001, 4.5);
  host.container(node).setInt32(5002, 17);
  host.container(node).setInt32(5003, 2010);
  // Init stores 2099 here, so 1234 would not survive if preparing the render wrote the entry
  // again.
  child->data.setInt32(1022, 1234);  // not the node's to write at render time

  ASSERT_EQ(host.initRender(node), 0);
  EXPECT_EQ(child->data.find(1002)->kind, VH_DTYPE_FLOAT);
  EXPECT_EQ(child->data.getFloat(1002), 4.5);
  EXPECT_EQ(child->data.find(1024)->kind, VH_DTYPE_INT32);
  EXPECT_EQ(child->data.getInt32(1024), 17);
  EXPECT_EQ(child->data.find(1001)->kind, VH_DTYPE_INT32);
  EXPECT_EQ(child->data.getInt32(1001), 2010);
  EXPECT_EQ(child->data.getInt32(1022), 1234);
  // The child read them when it was prepared.
  const auto& settings = static_cast<vh::NoiseShaderNode*>(child)->settings;
  // The cast holds because childOf returns only nodes of the noise kind. These settings are the
  // child's own copy, so they match only if the node wrote its values before preparing the child.
  EXPECT_EQ(settings.octaves, 4.5);
  EXPECT_EQ(settings.seed, 17);
  EXPECT_EQ(settings.type, 2010);
  host.freeRender(node);
}

// The node counts its preparations of the child. Two initRender calls open two, the first
// freeRender closes both and sets the count to zero, and the second finds nothing to close. The
// last pair then adds exactly one to each total, giving 3 and 3.
TEST_F(PluginRenderPreparation, OneFreeRenderUndoesEveryChildPreparation) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  VhNode* child = childOf(node);
  ASSERT_NE(child, nullptr);
  host.initRender(node);
  host.initRender(node);
  EXPECT_EQ(child->initRenderCalls, 2);
  host.freeRender(node);
  EXPECT_EQ(child->freeRenderCalls, 2);
  host.freeRender(node);
  EXPECT_EQ(child->freeRenderCalls, 2);
  // The node itself got both freeRender calls, so it was the node that held the second one back
  // from the child.
  EXPECT_EQ(node->initRenderCalls, 2);
  EXPECT_EQ(node->freeRenderCalls, 2);

  host.initRender(node);
  host.freeRender(node);
  EXPECT_EQ(child->initRenderCalls, 3);
  EXPECT_EQ(child->freeRenderCalls, 3);
}

TEST_F(PluginRenderPreparation, RenderInfoIsBumpAndAlphaInEveryState) {
  VhNode* node = newNode();
  ASSERT_NE(node, nullptr);
  auto* shader = static_cast<vh::PluginShaderNode*>(node);
  // Goes straight to the registered callback, so the value is the node's own answer with nothing
  // from the host in between.
  const auto info = [&] { return shader->callbacks.getRenderInfo(shader->instance, node); };
  EXPECT_EQ(info(), 48);
  host.initRender(node);
  EXPECT_EQ(info(), 48);
  host.freeRender(node);
  EXPECT_EQ(info(), 48);
}

// The written value is the inverse of the node's 6000: true gives 0 and false gives 1. Type 5704
// and a node without an owner must come through with no write.
TEST_F(PluginRenderPreparation, SwitchesParameter2004OfAStandardOwnerOnly) {
  const struct {
    const char* name;
    std::optional<std::int32_t> ownerType;  // none: the node is in no material
    bool material2004Off;
    std::optional<std::int32_t> written;
  } cases[] = {
      {"standard, on", kStandardMaterial, true, 0},
      {"standard, off", kStandardMaterial, false, 1},
      {"other material", 5704, true, std::nullopt},
      {"no owner", std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VhNode* node = c.ownerType ? nodeInMaterial(*c.ownerType) : newNode();
    ASSERT_NE(node, nullptr);
    VhNode* owner = host.owner(node);
    ASSERT_EQ(owner != nullptr, c.ownerType.has_value());
    host.container(node).setBool(6000, c.material2004Off);
    ASSERT_EQ(host.initRender(node), 0);
    // The owner is examined only after freeRender, so the switch is also shown to outlast the
    // render.
    host.freeRender(node);
    // The node must write to its owner and not to its own container, whatever the case.
    EXPECT_FALSE(host.container(node).has(2004));
    if (owner == nullptr) {
      continue;
    }
    const VhValue* value = owner->data.find(2004);
    // Presence is checked before the value, so a write to the wrong kind of material fails here.
    ASSERT_EQ(value != nullptr, c.written.has_value());
    if (value != nullptr) {
      EXPECT_EQ(value->kind, VH_DTYPE_INT32);
      EXPECT_EQ(value->integer, *c.written);
    }
  }
}

// The node reads the render's aspect from the document of the host's record,
// and takes the document only from a record long enough to hold it.
TEST_F(PluginRenderPreparation, ReadsTheDocumentOnlyFromARecordThatHoldsIt) {
  VhNode* node = nodeInMaterial();
  ASSERT_NE(node, nullptr);
  // An aspect other than 1 is needed for the document to make a visible difference.
  host.container(host.activeRenderSettings(document)).setFloat(6006, 2.0);
  auto* shader = static_cast<vh::PluginShaderNode*>(node);
  // Calls the callbacks directly because the test must choose the record itself, including a null
  // or shortened one. The sample has to be taken between initRender and freeRender.
  const auto sampleAfter = [&](std::int32_t aspectMode, const VhInitRenderStruct* irs) {
    host.container(node).setInt32(6002, aspectMode);
    EXPECT_EQ(shader->callbacks.initRender(shader->instance, node, irs), 0);
    // The point lies 0.3 to the side of the centre; at the centre itself a stretch would not show.
    const VhVector colour = host.sampleUv(node, 0.8, 0.5);
    shader->callbacks.freeRender(shader->instance, node);
    return colour;
  };
  const auto same = [](const VhVector& a, const VhVector& b) {
    // Compares bits, so even 0.0 and -0.0 count as different.
    return std::memcmp(&a, &b, sizeof(VhVector)) == 0;
  };
  constexpr std::int32_t kNone = 0;
  constexpr std::int32_t kRender = 2;
  // The smallest size that covers the whole document pointer. Were the field at offset 8 with
  // 8-byte pointers, 16 would be enough and 15 would not.
  constexpr std::uint32_t kThroughDocument =
      offsetof(VhInitRenderStruct, document) + sizeof(VhNode*);
  // The reference result: aspect mode 0 and no record at all.
  const VhVector unstretched = sampleAfter(kNone, nullptr);

  VhInitRenderStruct irs = vh::DefaultInitRenderStruct(document);
  const VhVector stretched = sampleAfter(kRender, &irs);
  EXPECT_FALSE(same(stretched, unstretched));  // else the cases below show nothing

  const struct {
    const char* name;
    std::uint32_t size;
    bool readsDocument;
  } cases[] = {
      {"the whole record", sizeof(VhInitRenderStruct), true},
      {"up to the document", kThroughDocument, true},
      {"short of the document", kThroughDocument - 1, false},
      {"the header only", offsetof(VhInitRenderStruct, document), false},
      {"no size", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the stated size changes while the document pointer stays valid, so any difference in
    // the colour comes from the node's check of the size.
    irs.size = c.size;
    EXPECT_TRUE(same(sampleAfter(kRender, &irs), c.readsDocument ? stretched : unstretched));
  }
  // A null record must be accepted too, and renders as if no aspect were known.
  EXPECT_TRUE(same(sampleAfter(kRender, nullptr), unstretched));
}

}  // namespace
}  // namespace vapora_test
