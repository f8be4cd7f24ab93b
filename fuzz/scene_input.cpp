#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "command/command_error.h"
#include "command/scene_bridge.h"
#include "core/host.h"
#include "fuzz_inputs.h"
#include "render/render_job.h"
#include "scene/scene_json.h"

namespace vfuzz {
namespace {

constexpr std::int32_t kVaporaType = 1063482;
constexpr std::int32_t kButtons[] = {11002, 11003, 11001};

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

bool OneLine(const std::string& text) {
  return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

// A scene saves and loads back as itself, to the same text.
std::string RoundTrip(const vh::scene::Scene& scene, const char* what) {
  std::string error;
  const std::string saved = vh::scene::SceneToText(scene, NameOf);
  const auto again = vh::scene::ParseScene(saved, IdOf, "saved.json", error);
  if (!again) {
    return std::string(what) + " saved does not load: " + error;
  }
  if (!(*again == scene)) {
    return std::string(what) + " saved loads as another scene";
  }
  if (vh::scene::SceneToText(*again, NameOf) != saved) {
    return std::string(what) + " reloaded saves another text";
  }
  return {};
}

void Render(vh::Host& host, VhNode* document, VhNode* colour, VhNode* alpha) {
  vh::render::RenderJob job;
  job.document = document;
  job.colour = {colour, 0};
  job.alpha = {alpha, vh::kAlphaChannel};
  job.hasAlpha = alpha != nullptr;
  job.width = 3;
  job.height = 3;
  job.threads = 1;
  vh::render::Render(*host.tables().shader, job);
}

// Inputs run to megabytes of copied materials and shaders: the first few of
// them show what rendering and editing do, and keep an input quick.
constexpr std::size_t kMaterialsRendered = 16;
constexpr std::size_t kNodesEdited = 32;

// What the command does with a scene: build it, render it, edit it, press.
std::string Use(vh::Host& host, const vh::scene::Scene& scene) {
  vh::command::LiveScene live = vh::command::BuildScene(host, scene);
  for (std::size_t i = 0; i < std::min(live.materials.size(), kMaterialsRendered); ++i) {
    VhNode* material = live.materials[i];
    VhNode* colour = host.channelShader(material, 0);
    VhNode* alpha = host.channelShader(material, vh::kAlphaChannel);
    if (colour != nullptr) {
      Render(host, live.document, colour, alpha);
    }
  }
  std::vector<std::uint64_t> vapora;
  for (const auto& [serial, node] : host.world().nodes()) {
    if (node->type == kVaporaType) {
      vapora.push_back(serial);
    }
  }
  std::sort(vapora.begin(), vapora.end());
  vapora.resize(std::min(vapora.size(), kNodesEdited));
  for (const std::uint64_t serial : vapora) {
    for (const std::int32_t button : kButtons) {
      // A press may free other nodes, the alpha channel's old shader.
      if (VhNode* node = host.world().findNode(serial)) {
        host.describe(node);
        host.pressButton(node, button);
      }
    }
  }
  return RoundTrip(vh::command::CaptureScene(host, live), "the scene the host holds");
}

// Frees what a scene left: its document, and nodes a failed build left in no list.
void FreeScenes(vh::Host& host) {
  std::vector<std::uint64_t> roots;
  for (const auto& [serial, node] : host.world().nodes()) {
    if (node->parent == nullptr && node->kind != vh::NodeKind::NoiseShader) {
      roots.push_back(serial);
    }
  }
  for (const std::uint64_t serial : roots) {
    host.freeNode(host.world().findNode(serial));
  }
}

// The command reads the file in chunks, the text above was read whole: both
// must come to the same scene or the same error.
std::string LoadAsFile(std::string_view text, const std::optional<vh::scene::Scene>& fromText,
                       const std::string& textError, const std::string& scratch) {
  const std::filesystem::path file = std::filesystem::path(scratch) / "scene.json";
  std::error_code ec;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(file, ec);
      return {};  // no room to write it: nothing to compare
    }
  }
  std::string error;
  const auto loaded = vh::scene::LoadScene(file, IdOf, error);
  std::filesystem::remove(file, ec);
  if (loaded.has_value() != fromText.has_value()) {
    return "the file loads " + std::string(loaded ? "" : "not ") + "where the text does " +
           (fromText ? "" : "not") + ": " + error + textError;
  }
  const std::string prefix = file.string() + ": ";
  if (!loaded && (error.rfind(prefix, 0) != 0 ||
                  error.substr(prefix.size()) != textError.substr(std::strlen("fuzz.json: ")))) {
    return "the file is refused otherwise than the text: " + error + " / " + textError;
  }
  if (loaded && !(*loaded == *fromText)) {
    return "the file loads as another scene than the text";
  }
  return {};
}

}  // namespace

std::string CheckSceneInput(vh::Host* host, const std::uint8_t* data, std::size_t size,
                            const std::string& scratch) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto scene = vh::scene::ParseScene(text, IdOf, "fuzz.json", error);
  if (!scratch.empty()) {
    if (std::string finding = LoadAsFile(text, scene, error, scratch); !finding.empty()) {
      return finding;
    }
  }
  if (!scene) {
    if (!OneLine(error)) {
      return "a scene was refused without a one-line error: " + error;
    }
    if (error.rfind("fuzz.json: ", 0) != 0) {
      return "an error line that does not name the file: " + error;
    }
    return {};
  }
  std::string finding = RoundTrip(*scene, "the scene");
  if (!finding.empty() || host == nullptr) {
    return finding;
  }
  const vh::HostBalance before = vh::HostBalance::Of(*host);
  try {
    finding = Use(*host, *scene);
  } catch (const vh::command::CommandError& e) {
    if (!OneLine(e.what())) {
      finding = std::string("a scene the host cannot build, without a one-line error: ") + e.what();
    }
  }
  FreeScenes(*host);
  if (finding.empty() && vh::HostBalance::Of(*host) != before) {
    finding = "the scene did not give back everything the host handed out";
  }
  return finding;
}

}  // namespace vfuzz
