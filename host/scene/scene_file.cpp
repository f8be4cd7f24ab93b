// Scene text and saving by temporary file and rename (scene_loading.cpp
// reads them).

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/process.h"
#include "scene/json_text.h"
#include "scene/scene_json.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const long n = platform::WriteToFile(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes text to a fresh file beside path and renames it over path.
std::string ReplaceFile(const std::filesystem::path& path, const std::string& text) {
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = (path.parent_path() /
                 ("." + path.filename().string() + "." + std::to_string(platform::ProcessId()) +
                  "." + std::to_string(counter++) + ".tmp"))
                    .string();
    fd = platform::CreateNewFile(temporary);
    if (fd < 0 && errno != EEXIST) {
      return std::strerror(errno);
    }
  }
  if (fd < 0) {
    return "no free temporary file name";
  }
  std::string reason;
  if (!WriteAll(fd, text)) {
    reason = std::strerror(errno);
  }
  if (platform::CloseFile(fd) != 0 && reason.empty()) {
    reason = std::strerror(errno);
  }
  if (reason.empty() && platform::RenameOver(temporary, path.string()) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) {
    std::remove(temporary.c_str());
  }
  return reason;
}

}  // namespace

std::string SceneToText(const Scene& scene, const IdToName& name) {
  return PrettyJson(SceneToJson(scene, name));
}

std::string SaveScene(const std::filesystem::path& path, const Scene& scene, const IdToName& name) {
  const std::string prefix = "cannot save '" + path.string() + "': ";
  const Json document = SceneToJson(scene, name);
  // What cannot be loaded again is not saved.
  std::string problem;
  if (!SceneFromJson(document, nullptr, "scene", problem)) {
    return prefix + problem.substr(std::strlen("scene: "));
  }
  if (const std::string reason = ReplaceFile(path, PrettyJson(document)); !reason.empty()) {
    return prefix + reason;
  }
  return {};
}

}  // namespace vh::scene
