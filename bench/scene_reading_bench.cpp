// What reading a scene file costs as it grows: a document of many small
// objects, the shape that once made the parser rescan the parent at every
// object's end (400,000 objects took 50 s). The goal asks that the cost grow
// with the text, not with its square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "goal_reporter.h"
#include "scene/scene_json.h"

namespace {

// A scene with one unknown key holding n objects: read to its end, then
// refused for the key, as the hostile-input tests read it.
std::string ManyObjects(std::int64_t n) {
  std::string text =
      R"({"format": "vapora-scene", "version": 1, "renderSettings": [{"parameters": []}], "x": [)";
  for (std::int64_t i = 0; i < n; ++i) {
    text += i == 0 ? R"({"a": 1})" : R"(,{"a": 1})";
  }
  text += "]}";
  return text;
}

void ReadManyObjects(benchmark::State& state) {
  const std::string text = ManyObjects(state.range(0));
  std::string error;
  for (auto _ : state) {
    error.clear();
    if (vh::scene::ParseScene(text, nullptr, "s.json", error)) {
      state.SkipWithError("the scene with an unknown key was accepted");
      return;
    }
  }
  if (error != "s.json: unknown key 'x'") {
    state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK(ReadManyObjects)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::RunWithGoals(argc, argv,
                             {
                                 {"10x the objects: the scene read at most 15x as long",
                                  "ReadManyObjects/400000", "ReadManyObjects/40000", 15.0},
                             });
}
