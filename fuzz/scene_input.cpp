#include <map>
#include <string_view>

#include "fuzz_inputs.h"
#include "scene/scene_json.h"

namespace vfuzz {
namespace {

// A few of the Vapora shader's parameter names, enough to reach the code
// that resolves and writes them.
const std::map<std::string, std::int32_t>& Names() {
  static const std::map<std::string, std::int32_t> names = {
      {"VAPORA_BAND1_WIDTH", 1002},      {"VAPORA_BAND3_ENABLE", 1010}, {"VAPORA_SCALE", 1020},
      {"VAPORA_NOISE_CHILD_1024", 5002}, {"VAPORA_ALPHA_GAIN", 6004},   {"VAPORA_GRADIENT", 6504}};
  return names;
}

std::optional<std::int32_t> IdOf(const std::string& name) {
  const auto it = Names().find(name);
  return it != Names().end() ? std::optional<std::int32_t>(it->second) : std::nullopt;
}

std::optional<std::string> NameOf(std::int32_t id) {
  for (const auto& [name, known] : Names()) {
    if (known == id) {
      return name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string CheckSceneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto scene = vh::scene::ParseScene(text, IdOf, "fuzz.json", error);
  if (!scene) {
    if (error.empty()) {
      return "a scene was refused without an error line";
    }
    if (error.find_first_of("\r\n") != std::string::npos) {
      return "an error of more than one line: " + error;
    }
    return {};
  }
  const std::string saved = vh::scene::SceneToText(*scene, NameOf);
  const auto again = vh::scene::ParseScene(saved, IdOf, "saved.json", error);
  if (!again) {
    return "a saved scene does not load: " + error;
  }
  if (!(*again == *scene)) {
    return "a saved scene loads as another scene";
  }
  if (vh::scene::SceneToText(*again, NameOf) != saved) {
    return "saving the reloaded scene writes another text";
  }
  return {};
}

}  // namespace vfuzz
