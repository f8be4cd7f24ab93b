// The file form of a scene: a versioned, human-editable JSON document (see
// docs/scene-format.md). Loading checks everything and answers one line on
// failure, "<file>: <JSON path>: <what is wrong>"; it never crashes, whatever
// the input.
//
// Parameter names: an entry may carry "name" instead of (or beside) "id".
// Names belong to the Vapora shader's parameters, so they are resolved and
// written only there; elsewhere a name beside an id is ignored and a name
// alone is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/output_file.h"
#include "scene/scene.h"

namespace vh::scene {

inline constexpr const char* kSceneFormat = "vapora-scene";
inline constexpr int kSceneVersion = 1;
// Bounds that keep hostile input from exhausting the stack or memory: the
// text of a file, the memory its document takes once read (far above any
// real scene), nesting.
inline constexpr std::uint64_t kMaxSceneFileBytes = std::uint64_t{256} << 20;
inline constexpr std::size_t kMaxSceneMemory = std::size_t{1} << 30;
inline constexpr int kMaxJsonDepth = 100;
inline constexpr int kMaxShaderDepth = 32;

using NameToId = std::function<std::optional<std::int32_t>(const std::string& name)>;
using IdToName = std::function<std::optional<std::string>(std::int32_t id)>;
// The type the resources give a Vapora shader parameter; nothing for an id
// they do not know or that holds no value.
using IdToType = std::function<std::optional<ValueType>(std::int32_t id)>;

// What the reader knows of a Vapora shader's parameters: an entry's type
// may be left out where this gives one, and must agree with it.
struct ParameterFacts {
  NameToId id;
  IdToType type;
};

// "float", "int32", "bool", "string", "link" or "gradient".
const char* TypeName(ValueType type);

// source names the document in error lines (usually its file name).
std::optional<Scene> SceneFromJson(const nlohmann::ordered_json& document,
                                   const ParameterFacts& facts, const std::string& source,
                                   std::string& error);
std::optional<Scene> SceneFromJson(const nlohmann::ordered_json& document, const NameToId& resolve,
                                   const std::string& source, std::string& error);
nlohmann::ordered_json SceneToJson(const Scene& scene, const IdToName& name);

std::optional<Scene> ParseScene(std::string_view text, const ParameterFacts& facts,
                                const std::string& source, std::string& error);
std::optional<Scene> ParseScene(std::string_view text, const NameToId& resolve,
                                const std::string& source, std::string& error);
// Indented, one parameter entry or knot per line, ending in a newline.
std::string SceneToText(const Scene& scene, const IdToName& name);

// "-" reads standard input, named "standard input" in error lines (a file
// named "-" is "./-").
inline constexpr const char* kStandardInputName = "-";
inline constexpr const char* kStandardInputSource = "standard input";
std::optional<Scene> LoadScene(const std::filesystem::path& path, const ParameterFacts& facts,
                               std::string& error);
std::optional<Scene> LoadScene(const std::filesystem::path& path, const NameToId& resolve,
                               std::string& error);
// Checks the scene as a load would (unique references, links that resolve),
// then writes it into out and commits it (a file is replaced in one step,
// never left partial). Returns "" or one line "cannot save '<name>': <what
// is wrong>".
std::string SaveScene(platform::OutputFile& out, const Scene& scene, const IdToName& name);
std::string SaveScene(const std::filesystem::path& path, const Scene& scene, const IdToName& name);

}  // namespace vh::scene
