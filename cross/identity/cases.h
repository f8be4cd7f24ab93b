// The fixed cases of the identity check, read from a JSON file
// (cross/identity/cases.json):
//
//   {"renders": [{"name": "...", "scene": "path or null", "size": 64}, ...],
//    "samples": {"grid": 9, "points": [[u, v, w], ...],
//                "sets": [{"name": "...", "scene": null, "channel": 0,
//                          "set": ["NAME=VALUE", ...]}, ...]}}
//
// Scene paths are relative to the source folder; null is the default scene.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vh::identity {

struct RenderCase {
  std::string name;
  std::filesystem::path scene;  // empty: the default scene
  int size = 64;
};

struct SampleCase {
  std::string name;
  std::filesystem::path scene;
  int channel = 0;
  std::vector<std::string> settings;  // as vapora-host --set takes them
};

struct Point {
  double u = 0.0;
  double v = 0.0;
  double w = 0.0;
};

struct Cases {
  std::vector<RenderCase> renders;
  std::vector<SampleCase> samples;
  std::vector<Point> points;  // the grid's pixel centres, then the listed points
};

// Nothing, and one line in error, when the file cannot be used.
std::optional<Cases> ReadCases(const std::filesystem::path& file,
                               const std::filesystem::path& sourceDir, std::string& error);

}  // namespace vh::identity
