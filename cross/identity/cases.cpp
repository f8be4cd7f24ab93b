/*
 * Turns the JSON case file into the render cases, sample cases and points that a run works
 * through. Helpers and range checks throw, as the JSON library does for a missing key or a wrong
 * type, and ReadCases catches it all in one place and returns one error line. A caller therefore
 * gets a complete set of cases or nothing.
 */
#include "identity/cases.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace vh::identity {

namespace {

using Json = nlohmann::json;

// A missing key and a null both give the empty path. An absolute path in the file replaces
// sourceDir, as the path operator / does.
std::filesystem::path ScenePath(const Json& entry, const std::filesystem::path& sourceDir) {
  const auto it = entry.find("scene");
  if (it == entry.end() || it->is_null()) {
    return {};
  }
  return sourceDir / it->get<std::string>();
}

// Names go into the dump as one word each.
void CheckName(const std::string& name, std::set<std::string>& names) {
  // The dump is read back word by word, so a blank inside a name would cut it short.
  if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos) {
    throw std::runtime_error("case name '" + name + "' must be one non-empty word");
  }
  // Compare looks cases up by name, so a second one with the same name would never be reached. The
  // prefixes let a render and a sample share a name.
  if (!names.insert(name).second) {
    throw std::runtime_error("case name '" + name + "' is used twice");
  }
}

}  // namespace

std::optional<Cases> ReadCases(const std::filesystem::path& file,
                               const std::filesystem::path& sourceDir, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot read";
    return std::nullopt;
  }
  try {
    // The last two arguments make a syntax error throw and let the file carry comments.
    const Json document = Json::parse(in, nullptr, true, true);
    Cases cases;
    std::set<std::string> names;
    for (const Json& entry : document.at("renders")) {
      RenderCase render;
      render.name = "render/" + entry.at("name").get<std::string>();
      CheckName(render.name, names);
      render.scene = ScenePath(entry, sourceDir);
      render.size = entry.value("size", 64);
      if (render.size < 1 || render.size > 4096) {
        throw std::runtime_error(render.name + ": size must be 1 to 4096");
      }
      cases.renders.push_back(std::move(render));
    }
    const Json& samples = document.at("samples");
    const int grid = samples.value("grid", 0);
    if (grid < 0 || grid > 256) {
      throw std::runtime_error("samples.grid must be 0 to 256");
    }
    // u runs fastest. A grid of 2 gives (0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75); a
    // grid of 0 adds no points.
    for (int j = 0; j < grid; ++j) {
      for (int i = 0; i < grid; ++i) {
        cases.points.push_back({(i + 0.5) / grid, (j + 0.5) / grid, 0.0});
      }
    }
    for (const Json& p : samples.value("points", Json::array())) {
      if (p.size() < 2 || p.size() > 3) {
        throw std::runtime_error("a point is [u, v] or [u, v, w]");
      }
      cases.points.push_back({p.at(0).get<double>(), p.at(1).get<double>(),
                              p.size() == 3 ? p.at(2).get<double>() : 0.0});
    }
    for (const Json& entry : samples.at("sets")) {
      SampleCase sample;
      sample.name = "sample/" + entry.at("name").get<std::string>();
      CheckName(sample.name, names);
      sample.scene = ScenePath(entry, sourceDir);
      sample.channel = entry.value("channel", 0);
      sample.settings = entry.value("set", std::vector<std::string>{});
      cases.samples.push_back(std::move(sample));
    }
    return cases;
  } catch (const std::exception& e) {
    error = file.string() + ": " + e.what();
    return std::nullopt;
  }
}

}  // namespace vh::identity
