// Scene -> JSON document. Keys come in a fixed, readable order.

#include <cmath>
#include <nlohmann/json.hpp>

#include "scene/json_text.h"
#include "scene/scene_json.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no non-finite numbers; these three strings stand in for them.
Json FloatValue(double v) {
  // nlohmann::json would dump a NaN or an infinity as null, which also stands for an empty link,
  // so these become strings before a Json number is made of them.
  if (std::isnan(v)) {
    return "nan";
  }
  if (std::isinf(v)) {
    return v > 0 ? "inf" : "-inf";
  }
  return v;
}

// A list indent spaces in, as PrettyJson lays it out: each item on its own
// line two spaces further in, written by each.
template <typename Item, typename Each>
void AppendListText(const std::vector<Item>& items, int indent, std::string& out, Each each) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out.append(static_cast<std::size_t>(indent + 2), ' ');
    each(items[i]);
    out += i + 1 < items.size() ? ",\n" : "\n";
  }
  out.append(static_cast<std::size_t>(indent), ' ');
  out += ']';
}

// Builds the document by two routes that must agree: scene() makes the whole tree, while text()
// writes the keys as literals and builds only the values in between. Both share settingsList,
// materialFrame and shader, but the top-level keys and a material's keys are spelled out again for
// text(), so a key added, renamed or moved in one route must change in the other too.
class Writer {
 public:
  explicit Writer(const IdToName& name) : name_(name) {}

  // The text PrettyJson gives of scene(s), made a shader at a time: a large
  // scene's document would take several times its text.
  std::string text(const Scene& s) const {
    // With both lists empty the document takes one line, while the code below always breaks lines,
    // so this case is left to PrettyJson to keep the layouts equal.
    if (s.renderSettings.empty() && s.materials.empty()) {
      return PrettyJson(scene(s));  // one line, and nothing large
    }
    std::string out = "{\n  \"format\": ";
    // The 2 is the indent of the line the key stands on, from which the value's nested lines are
    // laid out; it has to match the spaces in the literals.
    AppendPrettyJson(Json(kSceneFormat), 2, out);
    out += ",\n  \"version\": ";
    AppendPrettyJson(Json(kSceneVersion), 2, out);
    out += ",\n  \"activeRenderSettings\": ";
    AppendPrettyJson(Json(s.activeRenderSettings), 2, out);
    out += ",\n  \"renderSettings\": ";
    AppendPrettyJson(settingsList(s.renderSettings), 2, out);
    out += ",\n  \"materials\": ";
    AppendListText(s.materials, 2, out, [this, &out](const Material& m) { materialText(m, out); });
    out += "\n}\n";
    return out;
  }

  Json scene(const Scene& s) const {
    Json root = Json::object();
    root["format"] = kSceneFormat;
    root["version"] = kSceneVersion;
    root["activeRenderSettings"] = s.activeRenderSettings;
    root["renderSettings"] = settingsList(s.renderSettings);
    // This reference points into root, whose ordered keys sit in a vector, so a key added to root
    // afterwards could move the array away. It holds because materials is the last key.
    Json& materials = root["materials"] = Json::array();
    for (const Material& m : s.materials) {
      Json j = materialFrame(m);
      j["shaders"] = shaders(m.shaders);
      materials.push_back(std::move(j));
    }
    return root;
  }

 private:
  Json settingsList(const std::vector<RenderSettings>& list) const {
    Json settings = Json::array();
    for (const RenderSettings& r : list) {
      Json j = Json::object();
      j["name"] = r.name;
      j["parameters"] = parameters(r.parameters, false);
      settings.push_back(std::move(j));
    }
    return settings;
  }

  // A material without its shaders.
  Json materialFrame(const Material& m) const {
    Json j = Json::object();
    j["name"] = m.name;
    j["type"] = m.type;
    j["parameters"] = parameters(m.parameters, false);
    return j;
  }

  // A material four spaces in, as PrettyJson lays it out.
  void materialText(const Material& m, std::string& out) const {
    Json frame = materialFrame(m);
    if (m.parameters.empty() && m.shaders.empty()) {
      frame["shaders"] = Json::array();
      AppendPrettyJson(frame, 4, out);  // on one line
      return;
    }
    // No indent before the brace: AppendListText has already written the four spaces.
    out += "{\n      \"name\": ";
    AppendPrettyJson(frame["name"], 6, out);
    out += ",\n      \"type\": ";
    AppendPrettyJson(frame["type"], 6, out);
    out += ",\n      \"parameters\": ";
    AppendPrettyJson(frame["parameters"], 6, out);
    out += ",\n      \"shaders\": ";
    // Each top shader is built, written and dropped before the next, so memory peaks at one shader
    // with its layers and children, not the material's whole list.
    AppendListText(m.shaders, 6, out, [this, &out](const ShaderNode& node) {
      AppendPrettyJson(shader(node), 8, out);
    });
    out += "\n    }";
  }

  Json shaders(const std::vector<ShaderNode>& nodes) const {
    Json list = Json::array();
    for (const ShaderNode& node : nodes) {
      list.push_back(shader(node));
    }
    return list;
  }

  Json shader(const ShaderNode& node) const {
    Json j = Json::object();
    j["ref"] = node.reference;
    j["type"] = node.type;
    j["name"] = node.name;
    // Names are looked up for this one shader type only; layers, materials, render settings and
    // gradient settings pass false and carry the bare id.
    j["parameters"] = parameters(node.parameters, node.type == kVaporaShaderType);
    if (!node.layers.empty()) {
      // The layers are complete before children is added to j, which could move them and leave
      // this reference dangling.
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
    return j;
  }

  Json parameters(const ParameterList& list, bool named) const {
    Json entries = Json::array();
    for (const Parameter& p : list.entries()) {
      Json j = Json::object();
      j["id"] = p.id;
      // The name is an extra: with no lookup given, or no name for the id, the entry simply lacks
      // the key.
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
    // The cast holds only while ValueType's enumerators number the variant's alternatives in
    // order; if the two drift apart, std::get throws std::bad_variant_access.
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

  // A reference, not a copy: the IdToName must outlive the Writer, as it does in the two functions
  // below, where the Writer lasts for one expression.
  const IdToName& name_;
};

}  // namespace

Json SceneToJson(const Scene& scene, const IdToName& name) {
  return Writer(name).scene(scene);
}

std::string SceneToText(const Scene& scene, const IdToName& name) {
  return Writer(name).text(scene);
}

}  // namespace vh::scene
