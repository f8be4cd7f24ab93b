/*
 * Turns the text that names a node into the node, and a node back into such text. FindNode accepts
 * an empty string for the default node, a word without a slash for a scene reference, or a slash
 * path, which it walks from material to channel and on through nested layer shaders.
 * DescribeLocation goes the other way, searching the channels for the node and building the slash
 * form. Text that leads nowhere raises CommandError, while a scene that lacks the default node
 * raises InputError.
 */
#include "command/node_path.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "command/command_error.h"
#include "core/layer_graph.h"
#include "core/layer_shader.h"
#include "core/scene_ops.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

// A trailing separator adds no part, so 0/color/ splits like 0/color. An empty part elsewhere is
// kept: 0//1 gives 0, an empty string and 1, and the empty one is then refused as a channel.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) {
    parts.push_back(part);
  }
  return parts;
}

// Negative numbers give nothing, like text that is no number, so callers test only the upper bound
// before converting to an unsigned index.
std::optional<int> Index(const std::string& text) {
  std::string error;
  auto n = vh::cli::ParseInt32(text, error);
  if (!n || *n < 0) {
    return std::nullopt;
  }
  return *n;
}

int ChannelNumber(const std::string& text) {
  if (text == "color" || text == "colour") {
    return 0;
  }
  if (text == "alpha") {
    return kAlphaChannel;
  }
  auto n = Index(text);
  if (!n || *n >= kChannelCount) {
    throw CommandError("no channel '" + text + "' (use 0 to 15, color or alpha)");
  }
  return *n;
}

VhNode* LayerChild(VhNode* layerShader, int index, const std::string& path) {
  if (layerShader->kind != NodeKind::LayerShader) {
    throw CommandError("'" + path + "': the node there is no layer shader");
  }
  std::vector<VhLayer*> layers = Layers(layerShader);
  if (index >= static_cast<int>(layers.size())) {
    throw CommandError("'" + path + "': the layer shader has " + std::to_string(layers.size()) +
                       " layers");
  }
  VhNode* child = LayerTarget(layerShader, *layers[static_cast<std::size_t>(index)]);
  if (child == nullptr) {
    throw CommandError("'" + path + "': layer " + std::to_string(index) + " holds no shader");
  }
  return child;
}

// A node that is itself of the wanted type wins over what its layers hold. Null passes through, so
// an empty channel needs no check by the caller.
VhNode* FirstVaporaIn(VhNode* node) {
  if (node == nullptr || node->type == kVaporaType) {
    return node;
  }
  return FindInLayers(node, [](const VhNode* n) { return n->type == kVaporaType; });
}

VhNode* MaterialByName(Session& session, const std::string& text) {
  const auto& materials = session.scene().materials;
  // A number in range is a position before it is a name: with three materials, 1 means the second
  // even if another is named 1. A number out of range can still match a name below, where the
  // first of several equal names wins.
  if (auto n = Index(text)) {
    if (*n < static_cast<int>(materials.size())) {
      return materials[static_cast<std::size_t>(*n)];
    }
  }
  for (VhNode* m : materials) {
    auto it = session.scene().names.find(m);
    if (it != session.scene().names.end() && it->second == text) {
      return m;
    }
  }
  throw CommandError("no material '" + text + "' in the scene");
}

// The layer path from a layer shader down to target, if target is inside.
bool PathInside(VhNode* layerShader, const VhNode* target, std::string& path) {
  // The caller's path already holds material and channel and grows only once the target is found:
  // 0/color with indices 2 and 1 becomes 0/color/2/1.
  std::vector<std::size_t> indices;
  if (FindInLayers(
          layerShader, [target](const VhNode* n) { return n == target; }, &indices) == nullptr) {
    return false;
  }
  for (const std::size_t i : indices) {
    // Two appends: GCC 12 at -O3 reports a false -Wrestrict for
    // "/" + std::string (GCC bug 105329).
    path += '/';
    path += std::to_string(i);
  }
  return true;
}

}  // namespace

VhNode* FindNode(Session& session, const std::string& path) {
  LiveScene& scene = session.scene();
  if (path.empty()) {
    if (scene.materials.empty()) {
      throw InputError("the scene has no material");
    }
    VhNode* found = FirstVaporaIn(ChannelShader(MaterialChannel(scene.materials.front(), 0)));
    if (found == nullptr) {
      throw InputError("the first material's colour channel holds no Vapora node");
    }
    return found;
  }
  // A lone word is looked up only as a reference, so 0 does not mean the first material here.
  if (path.find('/') == std::string::npos) {
    VhNode* node = scene.references.node(path);
    if (node == nullptr) {
      throw CommandError("no node '" + path + "' in the scene");
    }
    return node;
  }
  std::vector<std::string> parts = Split(path, '/');
  if (parts.size() < 2) {
    throw CommandError("'" + path + "' is no node path (MATERIAL/CHANNEL[/LAYER...])");
  }
  VhNode* material = MaterialByName(session, parts[0]);
  VhNode* node = ChannelShader(MaterialChannel(material, ChannelNumber(parts[1])));
  if (node == nullptr) {
    throw CommandError("'" + path + "': the channel holds no shader");
  }
  // Each step starts from the node the last one found: in 0/color/2/1, layer 2 must itself hold a
  // layer shader, or LayerChild refuses the path.
  for (std::size_t i = 2; i < parts.size(); ++i) {
    auto index = Index(parts[i]);
    if (!index) {
      throw CommandError("'" + path + "': '" + parts[i] + "' is no layer index");
    }
    node = LayerChild(node, *index, path);
  }
  return node;
}

std::string DescribeLocation(Session& session, const VhNode* node) {
  LiveScene& scene = session.scene();
  // The first hit in material and then channel order is returned, so a node used in several places
  // is reported at the earliest.
  for (std::size_t m = 0; m < scene.materials.size(); ++m) {
    VhNode* material = scene.materials[m];
    for (int c = 0; c < kChannelCount; ++c) {
      VhNode* shader = ChannelShader(MaterialChannel(material, c));
      if (shader == nullptr) {
        continue;
      }
      std::string path = std::to_string(m) + "/" +
                         (c == kAlphaChannel ? "alpha"
                          : c == 0           ? "color"
                                             : std::to_string(c));
      if (shader == node) {
        return path;
      }
      if (shader->kind == NodeKind::LayerShader && PathInside(shader, node, path)) {
        return path;
      }
    }
  }
  const std::string* reference = scene.references.reference(node);
  return reference != nullptr ? *reference : std::string("(not in a channel)");
}

}  // namespace vh::command
