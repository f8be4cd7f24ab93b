// Scene text and files: parsing with a depth bound, loading, and saving
// through the one writer of output files.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/output_file.h"
#include "scene/json_text.h"
#include "scene/scene_json.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
std::string WithoutExceptionTag(const std::string& message) {
  if (!message.empty() && message[0] == '[') {
    if (const std::size_t end = message.find("] "); end != std::string::npos) {
      return message.substr(end + 2);
    }
  }
  return message;
}

}  // namespace

std::optional<Scene> ParseScene(std::string_view text, const NameToId& resolve,
                                const std::string& source, std::string& error) {
  bool tooDeep = false;
  // Values below the depth bound are dropped while parsing, so a hostile
  // file cannot build a huge tree; the scene is then refused as a whole.
  const auto bound = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  };
  Json document;
  try {
    document = Json::parse(text.begin(), text.end(), bound, true, true);
  } catch (const Json::exception& e) {
    error = source + ": not JSON: " + OneLine(WithoutExceptionTag(e.what()));
    return std::nullopt;
  }
  if (tooDeep) {
    error = source + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  return SceneFromJson(document, resolve, source, error);
}

std::string SceneToText(const Scene& scene, const IdToName& name) {
  return PrettyJson(SceneToJson(scene, name));
}

std::optional<Scene> LoadScene(const std::filesystem::path& path, const NameToId& resolve,
                               std::string& error) {
  const std::string source = path.string();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = source + ": cannot read: is a folder";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = source + ": cannot read: " + std::strerror(errno);
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxFileBytes) {
    error = source + ": cannot read: larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = source + ": cannot read: " + std::strerror(errno);
    return std::nullopt;
  }
  return ParseScene(text.str(), resolve, source, error);
}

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
