/*
 * Gives each test a host whose live objects are counted before anything is loaded and again after
 * everything has been taken down. Tear-down goes from documents to plug-ins to leftover nodes, and
 * only then compares the counts. A node's private child is found by listing the parentless noise
 * shaders before and after the node is made; newNode keeps the pairs and childOf looks them up.
 * Nodes made by other means are therefore unknown to childOf.
 */
#include "plugin_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "core/gradient.h"
#include "core/node.h"

namespace vapora_test {

// Process id and test name make up the folder name, so test processes running side by side do not
// collide. Two objects alive in one test would share a path, and the second would empty the
// first's folder.
ScratchDir::ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info != nullptr ? std::string(info->test_suite_name()) + "_" + info->name()
                                     : std::string("scratch");
  for (char& c : name) {
    // Parameterised tests have a slash in their names, which would otherwise split the path. The
    // cast is needed because isalnum is undefined for negative char values.
    c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  path_ = fs::temp_directory_path() / ("vapora_plugin_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code reports failure instead of throwing, which a destructor must
  // not do; a folder that cannot be removed is left behind.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path PluginLibrary() {
  std::string error;
  const fs::path library = vh::FindPluginLibrary(kPluginDir, error);
  EXPECT_FALSE(library.empty()) << error;
  return library;
}

fs::path CopyPluginFolder(const fs::path& to, bool withRes) {
  fs::create_directories(to);
  const fs::path library = PluginLibrary();
  // Only the library may already exist at the target. The copy of res has no overwrite option and
  // throws if it meets an existing file.
  fs::copy_file(library, to / library.filename(), fs::copy_options::overwrite_existing);
  if (withRes) {
    fs::copy(kPluginDir / "res", to / "res", fs::copy_options::recursive);
  }
  return to;
}

// Kind and missing parent are the whole criterion, so a noise shader that a test makes itself and
// leaves without a parent is listed too.
std::vector<VhNode*> UnlistedNoiseNodes(vh::Host& host) {
  std::vector<VhNode*> found;
  for (const auto& [serial, node] : host.world().nodes()) {
    if (node->kind == vh::NodeKind::NoiseShader && node->parent == nullptr) {
      found.push_back(node);
    }
  }
  return found;
}

void UseWhiteGradient(vh::Host& host, VhNode* node) {
  VhGradient white;
  white.knots = {{{1.0, 1.0, 1.0}, 1.0, 0.0, 0.5, 0, 3}, {{1.0, 1.0, 1.0}, 1.0, 1.0, 0.5, 0, 3}};
  host.container(node).set(6504, VhValue::Gradient(white));
}

void HostTest::SetUp() {
  baseline = host.counters();
}

void HostTest::TearDown() {
  ExpectBalanced();
}

void HostTest::ExpectBalanced() {
  // The documents are collected first because freeing one removes nodes from the map being walked.
  std::vector<VhNode*> documents;
  for (const auto& [serial, node] : host.world().nodes()) {
    if (node->kind == vh::NodeKind::Document) {
      documents.push_back(node);
    }
  }
  for (VhNode* document : documents) {
    host.freeNode(document);
  }
  while (!host.plugins().empty()) {
    host.unloadPlugin(host.plugins().back().get());
  }
  // Host nodes a test made on its own and left in no document.
  while (!host.world().nodes().empty()) {
    // Climbs to the root so that a child is not freed from under its parent, then starts over from
    // the map's beginning, since freeing invalidates the position.
    VhNode* node = host.world().nodes().begin()->second;
    while (node->parent != nullptr) {
      node = node->parent;
    }
    host.freeNode(node);
  }

  const vh::HostCounters now = host.counters();
  EXPECT_EQ(now.liveNodes, 0);
  EXPECT_EQ(now.liveMemoryBlocks, baseline.liveMemoryBlocks);
  EXPECT_EQ(now.liveStrings, baseline.liveStrings);
  EXPECT_EQ(now.liveValues, baseline.liveValues);
  EXPECT_EQ(now.liveGradients, baseline.liveGradients);
  EXPECT_EQ(now.liveRenderData, baseline.liveRenderData);
  EXPECT_EQ(now.liveResources, baseline.liveResources);
  EXPECT_EQ(now.noiseAllocated, now.noiseFreed);
}

// A failure here is recorded but does not end the test, because ASSERT needs a function returning
// void. Callers check for null themselves.
vh::Plugin* HostTest::load(const fs::path& path) {
  std::string error;
  vh::Plugin* plugin = host.loadPlugin(path, error);
  EXPECT_NE(plugin, nullptr) << error;
  return plugin;
}

vh::Plugin* HostTest::open(const fs::path& path) {
  std::string error;
  vh::Plugin* plugin = host.openPlugin(path, error);
  EXPECT_NE(plugin, nullptr) << error;
  return plugin;
}

// The base class must run first: its baseline has to predate the load for the plug-in's own
// allocations to count as unreturned. A failed ASSERT in SetUp skips the test body, while TearDown
// still runs.
void PluginTest::SetUp() {
  HostTest::SetUp();
  plugin = load();
  ASSERT_NE(plugin, nullptr);
}

VhNode* PluginTest::newNode() {
  const std::vector<VhNode*> before = UnlistedNoiseNodes(host);
  VhNode* node = host.createShader(kVaporaType);
  EXPECT_NE(node, nullptr);
  if (node == nullptr) {
    return nullptr;
  }
  for (VhNode* child : UnlistedNoiseNodes(host)) {
    // With children {A} before and {A, B} after, only B is paired with the new node. If no child
    // appeared, nothing is noted.
    if (std::find(before.begin(), before.end(), child) == before.end()) {
      children_.emplace_back(node, child);
    }
  }
  return node;
}

// Each call replaces the document member. Earlier documents are still freed, since tear-down
// searches the world for them.
VhNode* PluginTest::nodeInMaterial(std::int32_t materialType) {
  document = host.createDocument();
  host.createRenderSettings(document);
  VhNode* material = host.createMaterial(document, materialType);
  VhNode* node = newNode();
  if (node == nullptr) {
    return nullptr;
  }
  if (materialType == kStandardMaterial) {
    host.setChannelShader(material, 0, node);
  } else {
    host.insertShader(material, node);
  }
  return node;
}

// Answers from the notes taken at creation, so after a Free it still returns the old pointer, and
// a child made by a later Init is not found.
VhNode* PluginTest::childOf(const VhNode* node) const {
  VhNode* child = nullptr;
  for (const auto& [owner, c] : children_) {
    if (owner == node) {
      EXPECT_EQ(child, nullptr) << "a node with more than one child";
      child = c;
    }
  }
  return child;
}

}  // namespace vapora_test
