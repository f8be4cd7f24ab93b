// A scene as the stand-in host saves it: render settings, materials and the
// shader nodes under them, each with a parameter list. Plain data: the host
// core builds its world from it and back, and scene_json.h gives it a file
// form. Ids nobody knows are kept like any other, so a scene survives a load
// and save untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vh::scene {

// Host type ids and parameter numbers a scene commonly refers to.
inline constexpr std::int32_t kVaporaShaderType = 1063482;
inline constexpr std::int32_t kNoiseShaderType = 1011116;
inline constexpr std::int32_t kLayerShaderType = 1011123;
inline constexpr std::int32_t kStandardMaterialType = 5703;
inline constexpr std::int32_t kShaderLayerKind = 2;
inline constexpr std::int32_t kLayerShaderLinkParam = 2002;
inline constexpr std::int32_t kRenderEngineParam = 5300;
inline constexpr std::int32_t kRenderAspectParam = 6006;
inline constexpr std::int32_t kColorChannel = 0;
inline constexpr std::int32_t kAlphaChannel = 7;
// A standard material's channel n is switched on by a Bool and holds its
// shader through a link.
constexpr std::int32_t ChannelEnableParam(std::int32_t channel) {
  return 1020 + channel;
}
constexpr std::int32_t ChannelShaderParam(std::int32_t channel) {
  return 8000 + channel;
}

struct Parameter;

// Entries by id, unique and kept in ascending id order.
class ParameterList {
 public:
  const std::vector<Parameter>& entries() const { return entries_; }
  bool empty() const;
  std::size_t size() const;

  const Parameter* find(std::int32_t id) const;
  // Adds the entry or replaces the one with the same id.
  void set(Parameter parameter);
  bool erase(std::int32_t id);

  void setFloat(std::int32_t id, double value);
  void setInt32(std::int32_t id, std::int32_t value);
  void setBool(std::int32_t id, bool value);
  void setString(std::int32_t id, std::string value);
  void setLink(std::int32_t id, std::string reference);

  bool operator==(const ParameterList&) const;

 private:
  std::vector<Parameter> entries_;
};

// A link names the node it points to by its scene-local reference; an empty
// reference is an empty link.
struct Link {
  std::string reference;
  bool operator==(const Link&) const = default;
};

struct GradientKnot {
  double position = 0.0;
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double brightness = 1.0;
  double bias = 0.5;
  std::int32_t index = 0;
  std::int32_t interpolation = 2;  // smooth knot
  bool operator==(const GradientKnot&) const;
};

struct Gradient {
  ParameterList settings;  // the gradient's own settings, e.g. 1002
  std::vector<GradientKnot> knots;
  bool operator==(const Gradient&) const = default;
};

enum class ValueType { Float, Int32, Bool, String, Link, Gradient };

// The alternatives follow ValueType's order.
using Value = std::variant<double, std::int32_t, bool, std::string, Link, Gradient>;

struct Parameter {
  std::int32_t id = 0;
  Value value;

  ValueType type() const { return static_cast<ValueType>(value.index()); }
  // Equal when the values are the same bits: NaN equals NaN, -0.0 is not 0.0,
  // which is what a lossless round trip must show.
  bool operator==(const Parameter&) const;
};

inline bool ParameterList::empty() const {
  return entries_.empty();
}
inline std::size_t ParameterList::size() const {
  return entries_.size();
}

struct Layer {
  std::int32_t kind = kShaderLayerKind;
  ParameterList parameters;  // a shader layer links its shader by 2002
  bool operator==(const Layer&) const = default;
};

struct ShaderNode {
  std::string reference;  // unique in the scene; links name it
  std::int32_t type = 0;
  std::string name;  // display name
  ParameterList parameters;
  std::vector<Layer> layers;         // in order; used by layer shaders
  std::vector<ShaderNode> children;  // shaders owned by this one, e.g. a layer's shader
  bool operator==(const ShaderNode&) const = default;
};

struct Material {
  std::int32_t type = kStandardMaterialType;
  std::string name;
  ParameterList parameters;
  std::vector<ShaderNode> shaders;
  bool operator==(const Material&) const = default;
};

struct RenderSettings {
  std::string name;
  ParameterList parameters;
  bool operator==(const RenderSettings&) const = default;
};

struct Scene {
  std::vector<RenderSettings> renderSettings;  // at least one
  std::size_t activeRenderSettings = 0;
  std::vector<Material> materials;
  bool operator==(const Scene&) const = default;
};

// A fresh scene: one render setting (engine 0, aspect 1.0) and one standard
// material "Vapora Material" whose colour channel holds a Vapora shader with
// no parameters yet, so that the node's Init supplies the defaults.
Scene DefaultScene();

// Bit equality for doubles; see Parameter::operator==.
bool SameBits(double a, double b);

}  // namespace vh::scene
