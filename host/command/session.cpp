/*
 * Finds and loads the plug-in, then turns a scene file, an image's recorded scene or the default
 * scene into live nodes in the host's world, and writes that world back out as a scene. The
 * constructor must succeed before anything else can run, because reading and saving translate
 * between parameter names and ids through the description the plug-in registered. open fills
 * scene_, which capture and save then read together with the host. Failures leave as exceptions
 * whose type tells a bad command line from bad input or failed output.
 */
#include "command/session.h"

#include <algorithm>
#include <new>

#include "command/closest_match.h"
#include "command/command_error.h"
#include "command/image_provenance.h"
#include "command/scene_bridge.h"
#include "imageio/image_io.h"
#include "platform/ascii_case.h"
#include "platform/plugin_layout.h"
#include "platform/process.h"
#include "scene/scene_json.h"
#include "values/parameter_values.h"

namespace vh::command {

#ifndef VAPORA_INSTALLED_PLUGINS
// Joined to the folder that holds the executable: for /opt/bin the result is
// /opt/lib/vapora/plugins plus the platform's folder name. An absolute path given here would
// replace the executable's folder, as path's operator/ does.
#define VAPORA_INSTALLED_PLUGINS "../lib/vapora/plugins"
#endif

std::filesystem::path DefaultPluginPath() {
  const std::filesystem::path self = platform::ExecutablePath();
  const char* folder = platform::PluginFolderName();
  // With the executable's own path unknown there is nothing to start from, so the result is
  // relative to the working directory.
  if (self.empty()) {
    return std::filesystem::path("plugins") / folder;
  }
  // Beside the command as the build makes it, or where cmake --install put it.
  const std::filesystem::path built =
      (self.parent_path() / ".." / "plugins" / folder).lexically_normal();
  const std::filesystem::path installed =
      (self.parent_path() / VAPORA_INSTALLED_PLUGINS / folder).lexically_normal();
  // The error_code overloads make a failed check count as "not there" instead of throwing. The
  // installed path is chosen only if it exists and the built one does not; with neither present
  // the built path is returned.
  std::error_code ec;
  return std::filesystem::exists(built, ec) || !std::filesystem::exists(installed, ec) ? built
                                                                                       : installed;
}

namespace {

// The languages of the plug-in's string tables: res/strings_<language>/.
std::vector<std::string> PluginLanguages(const std::filesystem::path& library) {
  std::vector<std::string> languages;
  std::error_code ec;
  // A missing res folder sets ec and gives an empty iteration, so the list comes back empty, which
  // the constructor treats as a case of its own.
  for (const auto& entry : std::filesystem::directory_iterator(library.parent_path() / "res", ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(ec) && name.rfind("strings_", 0) == 0) {
      // Drops the eight characters of "strings_": "strings_de-DE" becomes "de-DE".
      languages.push_back(name.substr(8));
    }
  }
  // Directory order is unspecified; sorting keeps the list in the error message the same from run
  // to run.
  std::sort(languages.begin(), languages.end());
  return languages;
}

}  // namespace

Session::Session(const std::filesystem::path& plugin, const std::string& language)
    : sceneMemoryMiB_(kDefaultSceneMemoryMiB) {
  std::string error;
  const std::filesystem::path library = FindPluginLibrary(plugin, error);
  if (library.empty()) {
    throw InputError(error.empty() ? "cannot load plug-in '" + plugin.string() + "'" : error);
  }
  const std::vector<std::string> languages = PluginLanguages(library);
  const auto known = std::find_if(languages.begin(), languages.end(), [&](const std::string& l) {
    return platform::EqualIgnoringAsciiCase(l, language);
  });
  // Without string tables at all the loader names what is missing.
  if (!languages.empty() && known == languages.end()) {
    std::string list;
    for (const std::string& l : languages) {
      list += (list.empty() ? "" : ", ") + l;
    }
    throw CommandError("--language " + language + ": the plug-in's string tables are " + list);
  }
  // The host gets the folder's own spelling, so "de-de" on the command line becomes "de-DE". Only
  // when there are no tables is the language passed on as typed.
  host_.setLanguage(known == languages.end() ? language : *known);
  plugin_ = host_.loadPlugin(library, error);
  if (plugin_ == nullptr) {
    throw InputError(error.empty() ? "cannot load plug-in '" + plugin.string() + "'" : error);
  }
}

Session::~Session() = default;

const res::Description* Session::vaporaDescription() {
  // The result points into the host's table and is not a copy, so it must not be kept beyond the
  // life of that entry.
  auto it = host_.world().descriptions.find(kVaporaType);
  return it == host_.world().descriptions.end() ? nullptr : &it->second.description;
}

const res::DescParam* Session::describedParameter(std::int32_t id) {
  const res::Description* description = vaporaDescription();
  return description ? description->find(id) : nullptr;
}

std::optional<std::int32_t> Session::parameterId(const std::string& name) {
  if (const res::Description* description = vaporaDescription()) {
    for (const res::DescParam& p : description->params) {
      // Groups only arrange other parameters and are skipped here and in parameterName, so the two
      // translations cover the same set. Of equal symbols the first in the description wins.
      if (p.kind != res::ParamKind::Group && p.symbol == name) {
        return p.id;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> Session::parameterName(std::int32_t id) {
  const res::DescParam* p = describedParameter(id);
  if (p == nullptr || p->kind == res::ParamKind::Group) {
    return std::nullopt;
  }
  return p->symbol;
}

// Reads the whole scene into a local value first, so a reader error leaves the earlier scene_ as
// it was. Only a scene that was read without error goes on to BuildScene.
LiveScene& Session::open(const std::filesystem::path& sceneFile) {
  vh::scene::Scene scene;
  // The reader takes names and types from the resources.
  const vh::scene::ParameterFacts facts{
      [this](const std::string& name) { return parameterId(name); },
      [this](std::int32_t id) -> std::optional<vh::scene::ValueType> {
        const res::DescParam* param = describedParameter(id);
        return param ? values::StoredType(param->kind) : std::nullopt;
      }};
  if (sceneFile.empty()) {
    scene = vh::scene::DefaultScene();
  } else if (vh::img::ImageFormatOf(sceneFile) && sceneFile != vh::scene::kStandardInputName) {
    // An image the command wrote holds the scene that made it.
    std::string error;
    // The label passed along says that the text came out of the image, so a parse error is not
    // taken for a fault in the picture itself.
    auto loaded = vh::scene::ParseScene(RecordedScene(sceneFile.string()), facts,
                                        sceneFile.string() + " (its recorded scene)", error);
    if (!loaded) {
      throw InputError(error);
    }
    scene = std::move(*loaded);
  } else {
    std::string error;
    auto loaded = vh::scene::LoadScene(sceneFile, facts, error);
    if (!loaded) {
      throw InputError(error);
    }
    scene = std::move(*loaded);
  }
  // What the host cannot build is named as the reader names its errors.
  const std::string source = sceneFile.empty() ? "the default scene"
                             : sceneFile == vh::scene::kStandardInputName
                                 ? vh::scene::kStandardInputSource
                                 : sceneFile.string();
  try {
    // The shift turns MiB into bytes: 512 becomes 536,870,912.
    scene_ = BuildScene(host_, scene, sceneMemoryMiB_ << 20);
  } catch (const SceneOverBudget&) {
    // A limit the command line sets, refused as an image too large is.
    throw CommandError(source + ": the scene needs more than " + std::to_string(sceneMemoryMiB_) +
                       " MiB");
  } catch (const CommandError& error) {
    // Here the scene is at fault and not the command line, so the error changes type and gains the
    // name of its source.
    throw InputError(source + ": " + error.what());
  } catch (const std::bad_alloc&) {
    throw InputError(source + ": out of memory");
  }
  return scene_;
}

vh::scene::Scene Session::capture() {
  return CaptureScene(host_, scene_);
}

void Session::save(platform::OutputFile& out) {
  // SaveScene is handed the id-to-name translation because captured parameters are identified by
  // number while files spell them by name. It reports failure as text, and an empty string means
  // success.
  const std::string error =
      vh::scene::SaveScene(out, capture(), [this](std::int32_t id) { return parameterName(id); });
  if (!error.empty()) {
    throw OutputError(error);
  }
}

}  // namespace vh::command
