// Reading scene text and files under the scene's limits.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "scene/json_document.h"
#include "scene/scene_json.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

// These bounds go to the JSON reader from both ParseScene and LoadScene, so text in memory,
// standard input and files are held to the same rules.
JsonLimits SceneLimits() {
  JsonLimits limits;
  limits.maxDepth = kMaxJsonDepth;
  limits.memoryBudget = kMaxSceneMemory;
  limits.maxInputBytes = kMaxSceneFileBytes;
  limits.rootMustBeObject = true;
  return limits;
}

// The scene of a document read under SceneLimits; the document is released
// without the heap.
std::optional<Scene> SceneOf(Json& document, const ParameterFacts& facts, const std::string& source,
                             std::string& error) {
  // The reader keeps pointers into the document while it runs and looks paths up in it for error
  // lines, so the release has to wait until this call has returned. The scene holds its own
  // strings and outlives the document.
  std::optional<Scene> scene = SceneFromJson(document, facts, source, error);
  ReleaseJsonDocument(document);
  return scene;
}

std::FILE* OpenForReading(const std::filesystem::path& path) {
#if defined(_WIN32)
  // A Windows path holds wide characters, and the wide open takes them without a conversion that
  // could lose some. Binary mode keeps the bytes as they are stored.
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

std::optional<Scene> ParseScene(std::string_view text, const NameToId& resolve,
                                const std::string& source, std::string& error) {
  // The null type lookup becomes an empty function, which the reader tests before calling. Each
  // entry must then state its own type.
  return ParseScene(text, ParameterFacts{resolve, nullptr}, source, error);
}

std::optional<Scene> ParseScene(std::string_view text, const ParameterFacts& facts,
                                const std::string& source, std::string& error) {
  std::string problem;
  std::optional<Json> document = ParseJsonDocument(text, SceneLimits(), problem);
  if (!document) {
    error = source + ": " + problem;
    return std::nullopt;
  }
  return SceneOf(*document, facts, source, error);
}

std::optional<Scene> LoadScene(const std::filesystem::path& path, const NameToId& resolve,
                               std::string& error) {
  return LoadScene(path, ParameterFacts{resolve, nullptr}, error);
}

std::optional<Scene> LoadScene(const std::filesystem::path& path, const ParameterFacts& facts,
                               std::string& error) {
  if (path == kStandardInputName) {
    std::string problem;
    std::optional<Json> document = ReadJsonDocument(stdin, SceneLimits(), problem);
    if (!document) {
      error = std::string(kStandardInputSource) + ": " + problem;
      return std::nullopt;
    }
    return SceneOf(*document, facts, kStandardInputSource, error);
  }
  const std::string source = path.string();
  std::error_code ec;
  // On POSIX systems opening a folder for reading can succeed and fail only at the first read,
  // hence the test up front. If the test itself fails it answers false, and the open below reports
  // the reason.
  if (std::filesystem::is_directory(path, ec)) {
    error = source + ": cannot read: is a folder";
    return std::nullopt;
  }
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    error = source + ": cannot read: " + std::strerror(errno);
    return std::nullopt;
  }
  // A file that tells its size is refused before a byte is read; pipes and
  // devices are counted as they are read.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::string problem;
  std::optional<Json> document;
  // A file of exactly 268435456 bytes passes and one byte more is refused; the shift turns the
  // bound back into 256 for the message. When the size cannot be told, ec is set and the limit is
  // left to the JSON reader.
  if (!ec && size > kMaxSceneFileBytes) {
    problem = "cannot read: larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MiB";
  } else {
    document = ReadJsonDocument(file, SceneLimits(), problem);
  }
  std::fclose(file);
  if (!document) {
    error = source + ": " + problem;
    return std::nullopt;
  }
  return SceneOf(*document, facts, source, error);
}

}  // namespace vh::scene
