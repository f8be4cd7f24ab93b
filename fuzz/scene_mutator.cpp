// Mutations of scene files as scenes, beside libFuzzer's own byte mutations:
// byte changes seldom make a layer graph, and never a large one. An input
// that reads as a JSON object gets, at random, a web of layer shaders
// linking each other and what is there (circles and shared links), a stack
// of layer shaders that each link the next twice, an array grown by copies
// of one of its elements, or a value nested deeper. Everything else goes to
// libFuzzer's mutations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "scene/json_document.h"

// Supplied by the libFuzzer runtime, which has no header to include for it; it changes data in
// place and returns the new size.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using Json = nlohmann::ordered_json;
using Random = std::minstd_rand;

constexpr std::int32_t kVaporaType = 1063482;
constexpr std::int32_t kLayerShaderType = 1011123;

// A number from 0 to n - 1; the test for 0 avoids a division by zero.
std::size_t Below(Random& random, std::size_t n) {
  return n == 0 ? 0 : static_cast<std::size_t>(random() % n);
}

Json LinkEntry(std::int32_t id, const std::string& to) {
  return Json{{"id", id}, {"type", "link"}, {"value", to}};
}

// Builds one layer per link, in order. The names are not looked up, so a link may repeat, name its
// own shader or name one that is added later.
Json LayerShader(const std::string& ref, const std::vector<std::string>& links) {
  Json layers = Json::array();
  for (const std::string& to : links) {
    layers.push_back(Json{{"kind", 2}, {"parameters", Json::array({LinkEntry(2002, to)})}});
  }
  return Json{{"ref", ref}, {"type", kLayerShaderType}, {"layers", layers}};
}

// The last material's shader list, made if missing.
Json* Shaders(Json& scene) {
  // Indexing with a missing key inserts a null, which is no array, so a missing list and one of
  // the wrong type are both replaced by an empty array.
  Json& materials = scene["materials"];
  if (!materials.is_array()) {
    materials = Json::array();
  }
  if (materials.empty() || !materials[0].is_object()) {
    materials.push_back(Json::object());
  }
  Json& material = materials[materials.size() - 1];
  if (!material["shaders"].is_array()) {
    material["shaders"] = Json::array();
  }
  // The pointer leads into the scene itself and lasts only until the material gains another key:
  // ordered_json keeps an object's members in a vector, which may move them. That is why the
  // callers add their shaders first and call IntoChannel last.
  return &material["shaders"];
}

// Puts ref into the last material's colour or alpha channel, switched on.
void IntoChannel(Json& scene, const std::string& ref, Random& random) {
  // Relies on Shaders having run, as an empty list would make size() - 1 wrap around.
  Json& material = scene["materials"][scene["materials"].size() - 1];
  const int channel = random() % 2 == 0 ? 0 : 7;
  Json parameters = Json::array();
  // Both ids follow from the channel: 0 gives 1020 and 8000, 7 gives 1027 and 8007. The list built
  // here replaces all parameters the material had.
  parameters.push_back(Json{{"id", 1020 + channel}, {"type", "bool"}, {"value", true}});
  parameters.push_back(LinkEntry(8000 + channel, ref));
  material["parameters"] = parameters;
}

// Gathers names depth first through the children. A shader without a string ref adds no name, but
// its children are still visited.
void References(const Json& shaders, std::vector<std::string>& refs) {
  if (!shaders.is_array()) {
    return;
  }
  for (const Json& shader : shaders) {
    if (shader.is_object()) {
      if (const auto ref = shader.find("ref"); ref != shader.end() && ref->is_string()) {
        refs.push_back(ref->get<std::string>());
      }
      if (const auto children = shader.find("children"); children != shader.end()) {
        References(*children, refs);
      }
    }
  }
}

void LinkWeb(Json& scene, Random& random) {
  Json* shaders = Shaders(scene);
  std::vector<std::string> refs;
  References(*shaders, refs);
  // A random tag makes it unlikely that names clash with those an earlier mutation left in the
  // same scene.
  const std::string tag = std::to_string(random() % 100000);
  if (random() % 2 == 0) {
    refs.push_back("v" + tag);
    shaders->push_back(Json{{"ref", refs.back()}, {"type", kVaporaType}});
  }
  const std::size_t first = refs.size();
  const std::size_t count = 1 + Below(random, 24);
  // All new names are entered before any shader is built, so a link can point forwards, backwards
  // or to its own shader, and circles come about.
  for (std::size_t i = 0; i < count; ++i) {
    refs.push_back("w" + tag + "_" + std::to_string(i));
  }
  for (std::size_t i = first; i < refs.size(); ++i) {
    std::vector<std::string> links;
    for (std::size_t n = 1 + Below(random, 3); n > 0; --n) {
      links.push_back(refs[Below(random, refs.size())]);
    }
    shaders->push_back(LayerShader(refs[i], links));
  }
  IntoChannel(scene, refs[first + Below(random, count)], random);
}

// Each shader links the next twice, so the ways down double at every step while the text grows by
// one shader: a depth of 8 makes 9 shaders and 256 paths. Depth runs from 8 to 47.
void DoubledStack(Json& scene, Random& random) {
  Json* shaders = Shaders(scene);
  const std::string tag = std::to_string(random() % 100000);
  const std::size_t depth = 8 + Below(random, 40);
  for (std::size_t i = 0; i < depth; ++i) {
    const std::string next = "s" + tag + "_" + std::to_string(i + 1);
    shaders->push_back(LayerShader("s" + tag + "_" + std::to_string(i), {next, next}));
  }
  shaders->push_back(Json{{"ref", "s" + tag + "_" + std::to_string(depth)},
                          {"type", random() % 2 == 0 ? kVaporaType : kLayerShaderType}});
  IntoChannel(scene, "s" + tag + "_0", random);
}

void Collect(Json& value, std::vector<Json*>& all) {
  all.push_back(&value);
  // The test is what ends the recursion: iterating over a number, string or bool in this library
  // yields the value itself, again and again.
  if (value.is_structured()) {
    for (Json& item : value) {
      Collect(item, all);
    }
  }
}

void Grow(Json& scene, Random& random) {
  std::vector<Json*> all;
  Collect(scene, all);
  std::vector<Json*> arrays;
  for (Json* value : all) {
    if (value->is_array() && !value->empty()) {
      arrays.push_back(value);
    }
  }
  if (arrays.empty()) {
    return;
  }
  Json& array = *arrays[Below(random, arrays.size())];
  // Taken by value, because push_back may move the array's elements and a reference to one would
  // then dangle.
  const Json copy = array[Below(random, array.size())];
  // The shift is 0 to 11, so 1 to 2048 copies are added, in powers of two.
  for (std::size_t n = std::size_t{1} << Below(random, 12); n > 0; --n) {
    array.push_back(copy);
  }
}

void Nest(Json& scene, Random& random) {
  std::vector<Json*> all;
  Collect(scene, all);
  // Any value can be picked, the root included, in which case the whole scene ends up inside
  // arrays. Pointers into the chosen value go stale once it is wrapped, so no other entry of the
  // list is used afterwards.
  Json& value = *all[Below(random, all.size())];
  for (std::size_t n = 1 + Below(random, 120); n > 0; --n) {
    value = Json::array({value});
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  // The seed alone drives the choices made here, so the same input and seed build the same scene
  // again.
  Random random(seed);
  // One call in three goes to byte mutations even for a readable scene, so broken syntax keeps
  // being tried.
  if (random() % 3 == 0) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  vh::scene::JsonLimits limits;
  limits.memoryBudget = std::size_t{256} << 20;
  std::string error;
  std::optional<Json> scene = vh::scene::ParseJsonDocument(
      std::string_view(reinterpret_cast<const char*>(data), size), limits, error);
  if (!scene || !scene->is_object()) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  const std::function<void(Json&, Random&)> mutations[] = {LinkWeb, DoubledStack, Grow, Nest};
  mutations[Below(random, std::size(mutations))](*scene, random);
  const std::string text = scene->dump();
  vh::scene::ReleaseJsonDocument(*scene);
  // The buffer holds maxSize bytes, so a longer text must not be copied. data is still untouched
  // at this point, and the byte mutation starts from the original input.
  if (text.size() > maxSize) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  std::memcpy(data, text.data(), text.size());
  return text.size();
}
