#include "command/session.h"

#include <new>

#include "command/command_error.h"
#include "command/scene_bridge.h"
#include "platform/plugin_layout.h"
#include "platform/process.h"
#include "scene/scene_json.h"

namespace vh::command {

std::filesystem::path DefaultPluginPath() {
  const std::filesystem::path self = platform::ExecutablePath();
  const char* folder = platform::PluginFolderName();
  if (self.empty()) {
    return std::filesystem::path("plugins") / folder;
  }
  return (self.parent_path() / ".." / "plugins" / folder).lexically_normal();
}

Session::Session(const std::filesystem::path& plugin) {
  std::string error;
  plugin_ = host_.loadPlugin(plugin, error);
  if (plugin_ == nullptr) {
    throw CommandError(error.empty() ? "cannot load plug-in '" + plugin.string() + "'" : error);
  }
}

Session::~Session() = default;

std::optional<std::int32_t> Session::parameterId(const std::string& name) {
  auto it = host_.world().descriptions.find(kVaporaType);
  if (it == host_.world().descriptions.end()) {
    return std::nullopt;
  }
  for (const res::DescParam& p : it->second.description.params) {
    if (p.kind != res::ParamKind::Group && p.symbol == name) {
      return p.id;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Session::parameterName(std::int32_t id) {
  auto it = host_.world().descriptions.find(kVaporaType);
  if (it == host_.world().descriptions.end()) {
    return std::nullopt;
  }
  const res::DescParam* p = it->second.description.find(id);
  if (p == nullptr || p->kind == res::ParamKind::Group) {
    return std::nullopt;
  }
  return p->symbol;
}

LiveScene& Session::open(const std::filesystem::path& sceneFile) {
  vh::scene::Scene scene;
  if (sceneFile.empty()) {
    scene = vh::scene::DefaultScene();
  } else {
    std::string error;
    auto loaded = vh::scene::LoadScene(
        sceneFile, [this](const std::string& name) { return parameterId(name); }, error);
    if (!loaded) {
      throw CommandError(error);
    }
    scene = std::move(*loaded);
  }
  // What the host cannot build is named as the reader names its errors.
  const std::string source =
      sceneFile.empty() ? std::string("the default scene") : sceneFile.string();
  try {
    scene_ = BuildScene(host_, scene);
  } catch (const CommandError& error) {
    throw CommandError(source + ": " + error.what());
  } catch (const std::bad_alloc&) {
    throw CommandError(source + ": out of memory");
  }
  return scene_;
}

vh::scene::Scene Session::capture() {
  return CaptureScene(host_, scene_);
}

void Session::save(const std::filesystem::path& file) {
  const std::string error =
      vh::scene::SaveScene(file, capture(), [this](std::int32_t id) { return parameterName(id); });
  if (!error.empty()) {
    throw CommandError(error);
  }
}

}  // namespace vh::command
