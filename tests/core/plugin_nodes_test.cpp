// Plug-in node types as the host drives them: registration, the callback
// order, defaults for missing callbacks, clones and the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/description.h"
#include "core/host.h"
#include "core/host_string.h"
#include "probe_type.h"

namespace {

using Calls = std::vector<std::string>;

// Every test gets its own host, but the probe's call log is reached through one shared reference
// and outlives the fixture. Tests register the type first, then drive nodes either through the
// host's tables, as a plug-in would, or through the host itself, and compare the log with an exact
// list of calls.
class PluginNodes : public ::testing::Test {
 protected:
  // Nodes a test leaves alive are freed with its host, after the test body, and those callbacks
  // still write to the log. Starting from an empty log also clears the allocFails and initFails
  // switches.
  void SetUp() override { probe::Calls() = probe::Log{}; }
  void Register(const VhNodeCallbacks& cb = probe::Callbacks()) {
    ASSERT_TRUE(probe::Register(host, cb, resource));
  }
  vh::Host host;
  // Members are initialised in the order they are declared, so host has to stay above this
  // reference into it.
  const VhHostTables& t = host.tables();
  VhResource resource = probe::MakeResource();
};

// One registration is varied a field at a time, so each refusal has a single cause. A refused call
// must leave nothing behind, or the valid call with the same id near the end would fail too.
TEST_F(PluginNodes, RegistrationNeedsTheMatchingDescriptionAndAUniqueId) {
  const VhNodeCallbacks cb = probe::Callbacks();
  VhShaderRegistration reg{};
  reg.size = sizeof(reg);
  reg.pluginType = 1;
  reg.id = probe::kType;
  reg.callbacks = &cb;
  reg.description = "XProbe";
  EXPECT_FALSE(t.registry->registerShader(&reg));  // no description yet
  // The resource holds only "XProbe", so a name it lacks is refused, and so is a null resource.
  // Neither attempt uses up the id, which the next call registers.
  EXPECT_FALSE(t.registry->registerDescription(probe::kType, "XMissing", &resource));
  EXPECT_FALSE(t.registry->registerDescription(probe::kType, "XProbe", nullptr));
  ASSERT_TRUE(t.registry->registerDescription(probe::kType, "XProbe", &resource));
  reg.description = "XOther";
  EXPECT_FALSE(t.registry->registerShader(&reg));  // another name than registered
  reg.description = "XProbe";
  // Description and callbacks are valid here, so only the plug-in type can cause the refusal. It
  // goes back to 1 before the call that must succeed.
  reg.pluginType = 2;
  EXPECT_FALSE(t.registry->registerShader(&reg));
  reg.pluginType = 1;
  EXPECT_FALSE(t.registry->registerShader(nullptr));
  EXPECT_TRUE(t.registry->registerShader(&reg));
  EXPECT_FALSE(t.registry->registerShader(&reg));  // already registered
  ASSERT_NE(host.shaderType(probe::kType), nullptr);
  EXPECT_EQ(host.shaderType(probe::kType)->description, "XProbe");
}

TEST_F(PluginNodes, AllocationRunsAllocThenInitAndFreeRunsFreeThenDestroy) {
  Register();
  VhNode* node = t.node->allocShader(probe::kType);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(probe::Calls().calls, (Calls{"alloc", "init"}));
  EXPECT_EQ(probe::InstanceOf(node)->node, node);  // callbacks see the node handle
  // The 0.5 at id 1 is what the probe's init wrote, read back through the host's tables.
  EXPECT_EQ(t.container->getFloat(t.node->getDataInstance(node), 1, 0), 0.5);
  t.node->free(node);
  EXPECT_EQ(probe::Calls().calls, (Calls{"alloc", "init", "free", "destroy"}));
  EXPECT_EQ(probe::Calls().alive, 0);
  EXPECT_EQ(t.node->allocShader(4242), nullptr);  // unknown type
}

// The first attempt logs only "alloc", because without an instance there is nothing to take down.
// The second logs "alloc", "init", "free", "destroy": a node whose init fails still goes through
// the whole teardown.
TEST_F(PluginNodes, FailedAllocOrInitLeavesNoNodeBehind) {
  Register();
  const int64_t nodes = host.counters().liveNodes;
  probe::Calls().allocFails = true;
  EXPECT_EQ(t.node->allocShader(probe::kType), nullptr);
  // With this switch left on, the second attempt would stop at alloc and never reach init.
  probe::Calls().allocFails = false;
  probe::Calls().initFails = true;
  EXPECT_EQ(t.node->allocShader(probe::kType), nullptr);
  EXPECT_EQ(probe::Calls().calls, (Calls{"alloc", "alloc", "init", "free", "destroy"}));
  EXPECT_EQ(host.counters().liveNodes, nodes);
  EXPECT_EQ(probe::Calls().alive, 0);
}

// The table gives its full size but fills in only alloc and destroy, so the host meets null
// entries and must answer for them itself: messages succeed, render preparation returns 0 and
// parameters are enabled.
TEST_F(PluginNodes, MissingCallbacksTakeTheDefaults) {
  VhNodeCallbacks cb{};
  cb.size = sizeof(cb);
  cb.alloc = probe::Callbacks().alloc;
  cb.destroy = probe::Callbacks().destroy;
  Register(cb);
  VhNode* node = host.createShader(probe::kType);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(t.node->message(node, 1234, nullptr));
  EXPECT_EQ(t.shader->initRender(node, nullptr), 0);
  EXPECT_TRUE(host.parameterEnabled(node, probe::kDependent));
  // The colour starts at 1 so that the 0 read afterwards proves sample wrote to it rather than
  // leaving it alone.
  VhVector c{1, 1, 1};
  VhChannelData cd = vh::Host::channelData(0.5, 0.5);
  t.shader->sample(node, &cd, &c);
  EXPECT_EQ(c.x, 0.0);
  // Without getDDescription the host shows the registered description.
  const vh::EditorView view = host.describe(node);
  EXPECT_TRUE(view.loaded);
  EXPECT_EQ(view.parameters.size(), 4u);
  t.node->free(node);
  EXPECT_EQ(probe::Calls().alive, 0);
}

// Unlike a table with null entries, this one has every pointer set, and only its size says where
// it ends. The log must therefore lack "free" and anything for the message or the render call,
// although those callbacks exist.
TEST_F(PluginNodes, TheCallbackTableIsReadOnlyWithinItsSize) {
  VhNodeCallbacks cb = probe::Callbacks();
  cb.size = offsetof(VhNodeCallbacks, free);  // knows alloc, destroy, init only
  Register(cb);
  VhNode* node = host.createShader(probe::kType);
  t.node->message(node, 5, nullptr);
  host.initRender(node);
  t.node->free(node);
  EXPECT_EQ(probe::Calls().calls, (Calls{"alloc", "init", "destroy"}));
}

// A clone runs alloc and init like a new node, and the source's container then wins over what init
// set: id 1 reads 0.75, not 0.5. The 42 in the instance stays behind, so whatever must survive
// cloning has to be kept in the container.
TEST_F(PluginNodes, CloneIsANewNodeWithACopiedContainerButNoPrivateState) {
  Register();
  VhNode* node = host.createShader(probe::kType);
  host.container(node).setFloat(1, 0.75);
  host.container(node).setInt32(2, 9);
  probe::InstanceOf(node)->privateState = 42;
  // The source's own alloc and init are dropped here, which leaves just the clone's calls to
  // compare.
  probe::Calls().calls.clear();
  VhNode* copy = t.node->clone(node, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(probe::Calls().calls, (Calls{"alloc", "init"}));
  EXPECT_EQ(host.container(copy).getFloat(1), 0.75);  // container beats Init's value
  EXPECT_EQ(host.container(copy).getInt32(2), 9);
  EXPECT_EQ(probe::InstanceOf(copy)->privateState, 0);
  // Links find their node by serial, so two nodes sharing one would be ambiguous.
  EXPECT_NE(copy->serial, node->serial);
}

TEST_F(PluginNodes, RenderCallbacksAndBaseHandlersAreCalledAndCounted) {
  Register();
  VhNode* node = host.createShader(probe::kType);
  EXPECT_EQ(host.initRender(node), 0);
  EXPECT_EQ(host.sampleUv(node, 0.25, 0.5).z, 0.25);
  host.freeRender(node);
  EXPECT_EQ(node->initRenderCalls, 1);
  EXPECT_EQ(node->freeRenderCalls, 1);

  // The counters run for the whole life of the host, so the checks below compare differences with
  // this snapshot.
  const auto before = host.counters();
  EXPECT_TRUE(host.pressButton(node, probe::kButton));
  EXPECT_EQ(node->messageCalls[VH_MSG_DESCRIPTION_COMMAND], 1);
  EXPECT_EQ(host.counters().baseMessageCalls - before.baseMessageCalls, 1);
  EXPECT_FALSE(t.node->baseGetDDescription(node, nullptr, nullptr));
  EXPECT_EQ(host.counters().baseDescriptionCalls - before.baseDescriptionCalls, 1);
}

TEST_F(PluginNodes, TheEditorShowsLabelsAndEnablingFromTheCallbacks) {
  Register();
  VhNode* node = host.createShader(probe::kType);
  vh::EditorView view = host.describe(node);
  // The callback's result and the loaded flag are separate: the description counts as loaded
  // although the callback returned false.
  EXPECT_FALSE(view.callbackResult);  // the base handler answers false
  EXPECT_EQ(view.flags & VH_DESCFLAGS_DESC_LOADED, VH_DESCFLAGS_DESC_LOADED);
  ASSERT_EQ(view.parameters.size(), 4u);
  // The lambda looks in whatever view holds at the time of the call and dereferences the result
  // unchecked, so the id must be present. It is used only while view lists all four parameters.
  const auto find = [&](int32_t id) {
    return *std::find_if(view.parameters.begin(), view.parameters.end(),
                         [id](const vh::ParameterView& p) { return p.id == id; });
  };
  // The callback replaces the label alone; the name stays as the resource gave it.
  EXPECT_EQ(find(probe::kRelabelled).label, "Relabelled");
  EXPECT_EQ(find(probe::kRelabelled).name, "Value");
  EXPECT_EQ(find(probe::kSwitch).label, "Switch");
  EXPECT_FALSE(find(probe::kDependent).enabled);
  EXPECT_EQ(find(probe::kDependent).dtype, VH_DTYPE_INT32);

  // The dependent parameter is enabled only while this switch is on, and a new description has to
  // be requested to see the change.
  host.container(node).setBool(probe::kSwitch, true);
  view = host.describeParameter(node, probe::kDependent);
  ASSERT_EQ(view.parameters.size(), 1u);
  EXPECT_TRUE(view.parameters[0].enabled);
  EXPECT_EQ(view.parameters[0].label, "Mode");

  view = host.describeParameter(node, probe::kRelabelled);
  ASSERT_EQ(view.parameters.size(), 1u);
  EXPECT_EQ(view.parameters[0].label, "Relabelled");
}

// An unknown id and a null resource both give an empty string, not null. Each result is a
// reference the caller owns, the empty ones included, so all three are released.
TEST_F(PluginNodes, ResourceStringsAreNewReferences) {
  VhString* name = t.resource->loadString(&resource, 20000);
  EXPECT_EQ(vh::StringText(name), "Probe");
  VhString* missing = t.resource->loadString(&resource, 1);
  VhString* none = t.resource->loadString(nullptr, 20000);
  ASSERT_NE(missing, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(vh::StringText(missing), "");
  EXPECT_EQ(vh::StringText(none), "");
  for (VhString* s : {name, missing, none}) {
    t.string->release(s);
  }
}

// A loaded folder makes its strings with it: each request hands out the
// folder's own text, so that what a plug-in keeps of it is no string of its
// own, and freeing the folder releases them.
TEST_F(PluginNodes, ALoadedFolderHandsOutItsOwnStrings) {
  const std::string folder = std::string(VAPORA_TEST_SOURCE_DIR) + "/res";
  VhResource* loaded = t.resource->load(folder.c_str());
  ASSERT_NE(loaded, nullptr);
  // Counted after loading, so the folder's own strings are already in it and handing them out must
  // not raise it.
  const std::int64_t made = host.counters().liveStrings;
  VhString* first = t.resource->loadString(loaded, 20000);
  VhString* again = t.resource->loadString(loaded, 20000);
  EXPECT_EQ(first, again);
  EXPECT_EQ(vh::StringText(first), "Vapora");
  EXPECT_EQ(host.counters().liveStrings, made);
  // Both requests returned the same string, yet each added a reference, so it is released twice
  // before the folder goes.
  t.string->release(first);
  t.string->release(again);
  t.resource->free(loaded);
  EXPECT_EQ(host.counters().liveStrings, made - 3);  // the folder's three strings
}

// A failed load returns null and is reported through resourceErrors, apart from the log lines a
// plug-in writes.
TEST_F(PluginNodes, UnloadableResourcesLeaveAnErrorLineAndNoLog) {
  EXPECT_EQ(t.resource->load("/no/such/folder/res"), nullptr);
  ASSERT_EQ(host.resourceErrors().size(), 1u);
  EXPECT_FALSE(host.resourceErrors()[0].empty());
  EXPECT_TRUE(host.logLines().empty());
}

TEST_F(PluginNodes, SystemRequestsAreOnlyRecorded) {
  VhString* text = t.string->create("About", 5);
  EXPECT_EQ(t.system->messageDialog(48, text), 1);
  t.system->log(VH_LOGGER_DEFAULT, 14, 1, text, "main.cpp", 12);
  // The text is released before the records are read, so the host must have kept its own copy of
  // "About" for both the message box and the log line.
  t.string->release(text);
  EXPECT_TRUE(t.system->openFile("/plugins/vapora/vaporashader.pdf"));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].style, 48);
  EXPECT_EQ(host.messageBoxes()[0].text, "About");
  ASSERT_EQ(host.logLines().size(), 1u);
  const vh::LogLine line = host.logLines()[0];
  EXPECT_EQ(line.loggerId, VH_LOGGER_DEFAULT);
  EXPECT_EQ(line.audience, 14);
  EXPECT_EQ(line.writeMeta, 1);
  EXPECT_EQ(line.text, "About");
  EXPECT_EQ(line.file, "main.cpp");
  EXPECT_EQ(line.line, 12);
  EXPECT_EQ(host.openedFiles(), std::vector<std::string>{"/plugins/vapora/vaporashader.pdf"});
}

}  // namespace
