// What every subcommand starts from: the host with the plug-in loaded, and a
// scene built in the host's world from a scene file or the default scene.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "command/scene_references.h"
#include "core/host.h"
#include "platform/output_file.h"
#include "resources/resource_folder.h"
#include "scene/scene.h"

namespace vh::command {

inline constexpr std::int32_t kVaporaType = 1063482;

// The plug-in folder the build made, found beside the command:
// <bin>/../plugins/vapora, or where cmake --install put it:
// <bin>/../lib/vapora/plugins/vapora.
std::filesystem::path DefaultPluginPath();

// A scene as it lives in the host's world, with the scene file's references.
struct LiveScene {
  VhNode* document = nullptr;
  std::vector<VhNode*> materials;
  SceneReferences references;
  // Display names: every material's and render setting's, a shader's only
  // when it has one.
  std::unordered_map<const VhNode*, std::string> names;
  std::uint64_t cost = 0;  // bytes, as core/node_cost.h counts them
};

class Session {
 public:
  // Loads the plug-in with the string tables of language (en-US, de-DE, in
  // any letter case); a CommandError when it cannot be loaded or has no
  // tables of that language.
  explicit Session(const std::filesystem::path& plugin, const std::string& language = "en-US");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Host& host() { return host_; }
  Plugin& plugin() { return *plugin_; }

  // Parameter names of the Vapora node type, from the plug-in's resources,
  // exactly as scene files spell them.
  std::optional<std::int32_t> parameterId(const std::string& name);
  std::optional<std::string> parameterName(std::int32_t id);
  // The Vapora node type's description; NULL when the plug-in registered none.
  const res::Description* vaporaDescription();
  const res::DescParam* describedParameter(std::int32_t id);

  // Builds the scene (empty path: the default scene) in the world; a
  // CommandError when it needs more than the memory budget.
  LiveScene& open(const std::filesystem::path& sceneFile);
  // What a scene may cost, in MiB (scene_bridge.h).
  void setSceneMemory(std::uint64_t mib) { sceneMemoryMiB_ = mib; }
  LiveScene& scene() { return scene_; }
  // The world's scene in file form; nodes without a reference get one.
  vh::scene::Scene capture();
  // Writes the captured scene into out and commits it.
  void save(platform::OutputFile& out);

 private:
  Host host_;
  Plugin* plugin_ = nullptr;
  LiveScene scene_;
  std::uint64_t sceneMemoryMiB_;
};

}  // namespace vh::command
