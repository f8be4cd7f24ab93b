// Scene text, and saving through the one writer of output files
// (scene_loading.cpp reads them).

#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/output_file.h"
#include "scene/json_text.h"
#include "scene/scene_json.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

std::string SaveScene(platform::OutputFile& out, const Scene& scene, const IdToName& name) {
  const std::string prefix = "cannot save '" + out.name() + "': ";
  const Json document = SceneToJson(scene, name);
  // What cannot be loaded again is not saved.
  std::string problem;
  if (!SceneFromJson(document, nullptr, "scene", problem)) {
    return prefix + problem.substr(std::strlen("scene: "));
  }
  out.write(PrettyJson(document));
  if (const std::string reason = out.commit(); !reason.empty()) {
    return prefix + reason;
  }
  return {};
}

std::string SaveScene(const std::filesystem::path& path, const Scene& scene, const IdToName& name) {
  std::string reason;
  const auto out = platform::OutputFile::Open(path.string(), false, reason);
  if (!out) {
    return "cannot save '" + path.string() + "': " + reason;
  }
  return SaveScene(*out, scene, name);
}

}  // namespace vh::scene
