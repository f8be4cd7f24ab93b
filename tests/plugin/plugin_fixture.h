// What the end-to-end tests share: a fresh host per test that loads the built
// plug-in library exactly as the real host does, scratch folders, and small
// helpers to reach a node's private noise child and its callbacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/host.h"
#include "support/node_callbacks.h"

namespace vapora_test {

namespace fs = std::filesystem;

inline const fs::path kPluginDir = VAPORA_TEST_PLUGIN_DIR;
inline const fs::path kSourceDir = VAPORA_TEST_SOURCE_DIR;

inline constexpr std::int32_t kVaporaType = 1063482;
inline constexpr std::int32_t kNoiseType = 1011116;
inline constexpr std::int32_t kStandardMaterial = 5703;

// A folder of its own for the running test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The library file inside the built plug-in folder.
fs::path PluginLibrary();

// Copies the built plug-in folder (library and, when asked, res/) to `to`.
fs::path CopyPluginFolder(const fs::path& to, bool withRes);

// Noise shaders in no list: the private children of the plug-in's nodes.
std::vector<VhNode*> UnlistedNoiseNodes(vh::Host& host);

// A flat white gradient under the node's gradient id: with neutral grading a
// sample is then the band profile itself (a negative profile grades to black).
void UseWhiteGradient(vh::Host& host, VhNode* node);

// A host without any plug-in; the test loads what it needs. Every test ends
// with everything the host handed out given back.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Frees the documents, unloads the plug-ins (which frees their nodes and
  // balances their start-ups) and frees what is left; then compares the live
  // counts with those from before the test.
  void ExpectBalanced();

  vh::Plugin* load(const fs::path& path = kPluginDir);
  vh::Plugin* open(const fs::path& path = kPluginDir);

  vh::Host host;
  vh::HostCounters baseline;
};

// The plug-in loaded and started.
class PluginTest : public HostTest {
 protected:
  void SetUp() override;

  // A new node; its private noise child, if it got one, is noted for childOf.
  VhNode* newNode();
  // A new node owned by a new material of that type (in channel 0 of a
  // standard material) in a new document with active render settings.
  VhNode* nodeInMaterial(std::int32_t materialType = kStandardMaterial);
  // The child newNode saw appear, or NULL.
  VhNode* childOf(const VhNode* node) const;

  vh::Plugin* plugin = nullptr;
  VhNode* document = nullptr;  // of the last nodeInMaterial

 private:
  std::vector<std::pair<const VhNode*, VhNode*>> children_;
};

}  // namespace vapora_test
