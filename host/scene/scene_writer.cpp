// Scene -> JSON document. Keys come in a fixed, readable order.

#include <cmath>
#include <nlohmann/json.hpp>

#include "scene/scene_json.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no non-finite numbers; these three strings stand in for them.
Json FloatValue(double v) {
  if (std::isnan(v)) {
    return "nan";
  }
  if (std::isinf(v)) {
    return v > 0 ? "inf" : "-inf";
  }
  return v;
}

class Writer {
 public:
  explicit Writer(const IdToName& name) : name_(name) {}

  Json scene(const Scene& s) const {
    Json root = Json::object();
    root["format"] = kSceneFormat;
    root["version"] = kSceneVersion;
    root["activeRenderSettings"] = s.activeRenderSettings;
    Json& settings = root["renderSettings"] = Json::array();
    for (const RenderSettings& r : s.renderSettings) {
      Json j = Json::object();
      j["name"] = r.name;
      j["parameters"] = parameters(r.parameters, false);
      settings.push_back(std::move(j));
    }
    Json& materials = root["materials"] = Json::array();
    for (const Material& m : s.materials) {
      Json j = Json::object();
      j["name"] = m.name;
      j["type"] = m.type;
      j["parameters"] = parameters(m.parameters, false);
      j["shaders"] = shaders(m.shaders);
      materials.push_back(std::move(j));
    }
    return root;
  }

 private:
  Json shaders(const std::vector<ShaderNode>& nodes) const {
    Json list = Json::array();
    for (const ShaderNode& node : nodes) {
      Json j = Json::object();
      j["ref"] = node.reference;
      j["type"] = node.type;
      j["name"] = node.name;
      j["parameters"] = parameters(node.parameters, node.type == kVaporaShaderType);
      if (!node.layers.empty()) {
        Json& layers = j["layers"] = Json::array();
        for (const Layer& layer : node.layers) {
          Json l = Json::object();
          l["kind"] = layer.kind;
          l["parameters"] = parameters(layer.parameters, false);
          layers.push_back(std::move(l));
        }
      }
      if (!node.children.empty()) {
        j["children"] = shaders(node.children);
      }
      list.push_back(std::move(j));
    }
    return list;
  }

  Json parameters(const ParameterList& list, bool named) const {
    Json entries = Json::array();
    for (const Parameter& p : list.entries()) {
      Json j = Json::object();
      j["id"] = p.id;
      if (named && name_) {
        if (const std::optional<std::string> name = name_(p.id)) {
          j["name"] = *name;
        }
      }
      j["type"] = TypeName(p.type());
      j["value"] = value(p.value);
      entries.push_back(std::move(j));
    }
    return entries;
  }

  Json value(const Value& v) const {
    switch (static_cast<ValueType>(v.index())) {
      case ValueType::Float:
        return FloatValue(std::get<double>(v));
      case ValueType::Int32:
        return std::get<std::int32_t>(v);
      case ValueType::Bool:
        return std::get<bool>(v);
      case ValueType::String:
        return std::get<std::string>(v);
      case ValueType::Link: {
        const std::string& reference = std::get<Link>(v).reference;
        return reference.empty() ? Json(nullptr) : Json(reference);
      }
      case ValueType::Gradient:
        return gradient(std::get<Gradient>(v));
    }
    return nullptr;
  }

  Json gradient(const Gradient& g) const {
    Json j = Json::object();
    j["settings"] = parameters(g.settings, false);
    Json& knots = j["knots"] = Json::array();
    for (const GradientKnot& k : g.knots) {
      Json knot = Json::object();
      knot["position"] = FloatValue(k.position);
      knot["color"] = Json::array({FloatValue(k.r), FloatValue(k.g), FloatValue(k.b)});
      knot["brightness"] = FloatValue(k.brightness);
      knot["bias"] = FloatValue(k.bias);
      knot["index"] = k.index;
      knot["interpolation"] = k.interpolation;
      knots.push_back(std::move(knot));
    }
    return j;
  }

  const IdToName& name_;
};

}  // namespace

Json SceneToJson(const Scene& scene, const IdToName& name) {
  return Writer(name).scene(scene);
}

}  // namespace vh::scene
