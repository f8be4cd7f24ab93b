/*
 * Converts both ways between a scene in file form and live nodes in the host. Building goes from
 * the document through render settings and materials down each shader tree, adding the cost of
 * what it makes to the live scene and checking it against the budget. Link entries are queued on
 * the way and filled in after the last shader, since a link may name a node that comes later.
 * Capturing walks the document's children, turns containers back into parameters and invents
 * references where none is recorded. Both directions share the LiveScene's names and references.
 */
#include "command/scene_bridge.h"

#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "command/command_error.h"
#include "core/gradient.h"
#include "core/layer_shader.h"
#include "core/node_cost.h"
#include "core/scene_ops.h"

namespace vh::command {
namespace {

namespace sc = vh::scene;

VhGradient ToHostGradient(const sc::Gradient& gradient);

// Where a shader stands in the scene file, spelt out only for an error line:
// a large scene's shaders would each cost a text that is never shown.
struct Place {
  // Points at the Place of the enclosing call, which is still on the stack while the nested shader
  // is built; a Place must not be kept beyond that. Null at a material, where the path starts.
  const Place* parent;
  const char* list;  // "materials", "shaders", "children"
  std::size_t index;

  // Builds the path from the outermost part inwards, for example
  // "materials[0].shaders[2].children[1]".
  std::string text() const {
    std::string out = parent != nullptr ? parent->text() + "." : std::string();
    return out + list + "[" + std::to_string(index) + "]";
  }
};

// Links are written in a second pass, once every node exists.
struct PendingLink {
  // Kept as a plain pointer until resolveLinks runs, so the container of a node or layer must not
  // move or be freed before then.
  VhContainer* container;
  std::int32_t id;
  std::string reference;
};

// Makes the nodes of one scene and keeps what must last across them: the running cost and the
// queue of open links. resolveLinks has to be called once everything is built; until then each
// link entry stays at serial 0.
class Builder {
 public:
  Builder(Host& host, LiveScene& live, std::uint64_t budget)
      : host_(host), live_(live), budget_(budget) {}

  // The cost is added before the test, so the node that goes over has already been made. A scene
  // that costs exactly the budget still passes.
  void spend(std::uint64_t bytes) {
    live_.cost += bytes;
    if (live_.cost > budget_) {
      throw SceneOverBudget();
    }
  }

  // Every node made since serial first, with what it holds now: a shader's
  // Init may make nodes of its own.
  void spendOnNodesSince(std::uint64_t first, std::uint64_t end, const VhNode& made) {
    // Serials run from first up to but not including end: with 7 and 9, nodes 7 and 8 were made. A
    // difference of 1 that matches this node's own serial means there is nothing else to look up.
    if (end - first == 1 && made.serial == first) {
      spend(NodeCost(made));  // most shaders make no node of their own
      return;
    }
    for (std::uint64_t serial = first; serial < end; ++serial) {
      // A serial with no node behind it any more costs nothing.
      if (const VhNode* node = host_.world().findNode(serial)) {
        spend(NodeCost(*node));
      }
    }
  }

  // Sets only the entries the file lists, so those already in the container under other ids stay
  // as they are.
  void apply(VhContainer& target, const sc::ParameterList& list) {
    for (const sc::Parameter& p : list.entries()) {
      switch (p.type()) {
        case sc::ValueType::Float:
          target.setFloat(p.id, std::get<double>(p.value));
          break;
        case sc::ValueType::Int32:
          target.setInt32(p.id, std::get<std::int32_t>(p.value));
          break;
        case sc::ValueType::Bool:
          target.setBool(p.id, std::get<bool>(p.value));
          break;
        case sc::ValueType::String:
          target.setString(p.id, std::get<std::string>(p.value));
          break;
        case sc::ValueType::Link:
          // An empty link is kept as an entry that links nothing.
          target.setLinkSerial(p.id, 0);
          links_.push_back({&target, p.id, std::get<sc::Link>(p.value).reference});
          break;
        case sc::ValueType::Gradient:
          target.set(p.id, VhValue::Gradient(ToHostGradient(std::get<sc::Gradient>(p.value))));
          break;
      }
    }
  }

  // at: where the node stands in the scene file, for the error lines.
  VhNode* shader(const sc::ShaderNode& node, const Place& at) {
    // Read before and after createShader, the next serial brackets the nodes made by that call,
    // including those made in the shader's Init.
    const std::uint64_t first = host_.world().upcomingSerial();
    VhNode* made = host_.createShader(node.type);
    const std::uint64_t end = host_.world().upcomingSerial();
    if (made == nullptr) {
      throw CommandError(at.text() + ".type: cannot create shader '" + node.reference +
                         "' of type " + std::to_string(node.type) +
                         " (the host makes 1063482 Vapora, 1011116 noise and 1011123 layer "
                         "shaders; or its creation failed)");
    }
    remember(made, node.reference);
    if (!node.name.empty()) {
      live_.names[made] = node.name;
      spend(TextCost(node.name));
    }
    apply(made->data, node.parameters);
    // Comes after apply, so that the cost includes the file's own entries, and before the
    // children, which count themselves in their own calls.
    spendOnNodesSince(first, end, *made);
    VhNode* pred = nullptr;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      VhNode* c = shader(node.children[i], Place{&at, "children", i});
      // Each child is handed its elder sibling as pred, which keeps the children in the file's
      // order.
      InsertIntoList(made, c, pred);
      pred = c;
    }
    for (const sc::Layer& layer : node.layers) {
      VhLayer* l = AddLayer(made, layer.kind);
      if (l == nullptr) {
        throw CommandError(at.text() + ".layers: shader '" + node.reference +
                           "' has layers but is no layer shader");
      }
      apply(l->params, layer.parameters);
      spend(LayerCost(*l));
    }
    return made;
  }

  // Only the links' targets are looked for, among the nodes in the order
  // they were made: a scene's idle shaders are many, its links few.
  void resolveLinks() {
    // The keys are views into the strings of links_, so nothing may be added to links_ while this
    // map is in use.
    std::map<std::string_view, VhNode*> targets;
    for (const PendingLink& link : links_) {
      if (!link.reference.empty()) {
        targets.emplace(link.reference, nullptr);
      }
    }
    if (targets.empty()) {
      return;
    }
    // Fills in only references that some link asks for. Should two nodes carry the same reference,
    // the one visited last is taken.
    live_.references.forEach([&targets](const std::string& reference, VhNode* node) {
      if (const auto it = targets.find(reference); it != targets.end()) {
        it->second = node;
      }
    });
    for (const PendingLink& link : links_) {
      if (link.reference.empty()) {
        continue;
      }
      // at() finds an entry here because the first loop put in every reference that is not empty;
      // a null value means that no node carries that reference.
      VhNode* target = targets.at(link.reference);
      if (target == nullptr) {
        throw CommandError("link to unknown node '" + link.reference + "'");
      }
      link.container->setLinkSerial(link.id, target->serial);
    }
  }

  void remember(VhNode* node, const std::string& reference) {
    // A node without a reference is not recorded, so no link can name it.
    if (!reference.empty()) {
      live_.references.add(node, reference);
      spend(2 * TextCost(reference));
    }
  }

 private:
  Host& host_;
  LiveScene& live_;
  std::uint64_t budget_;
  std::vector<PendingLink> links_;
};

// Counts the whole tree, not just the top level: two shaders, one of them with three children,
// give 5.
std::size_t CountShaders(const std::vector<sc::ShaderNode>& shaders) {
  std::size_t count = shaders.size();
  for (const sc::ShaderNode& s : shaders) {
    count += CountShaders(s.children);
  }
  return count;
}

// Needs no Builder, as nothing in it can queue a link. Knots keep the file's order, with their
// stored index and interpolation.
VhGradient ToHostGradient(const sc::Gradient& gradient) {
  VhGradient out;
  for (const sc::GradientKnot& k : gradient.knots) {
    VhGradientKnot knot{};
    knot.col = VhVector{k.r, k.g, k.b};
    knot.brightness = k.brightness;
    knot.pos = k.position;
    knot.bias = k.bias;
    knot.index = k.index;
    knot.interpolation = k.interpolation;
    out.knots.push_back(knot);  // as stored, also knots a fresh insert would refuse
  }
  for (const sc::Parameter& p : gradient.settings.entries()) {
    switch (p.type()) {
      case sc::ValueType::Float:
        out.settings.setFloat(p.id, std::get<double>(p.value));
        break;
      case sc::ValueType::Int32:
        out.settings.setInt32(p.id, std::get<std::int32_t>(p.value));
        break;
      case sc::ValueType::Bool:
        out.settings.setBool(p.id, std::get<bool>(p.value));
        break;
      case sc::ValueType::String:
        out.settings.setString(p.id, std::get<std::string>(p.value));
        break;
      default:
        break;  // a gradient's settings hold no links or gradients
    }
  }
  return out;
}

// ---------------------------------------------------------------- capture

class Capturer {
 public:
  // Starts with every reference already in use, so that an invented one cannot clash with a
  // reference from the file, even that of a node not yet visited.
  Capturer(Host& host, LiveScene& live) : host_(host), live_(live) {
    live.references.forEach(
        [this](const std::string& reference, const VhNode*) { used_.insert(reference); });
  }

  // Answers the recorded reference or invents one and records it. A node first met as the target
  // of a link therefore has the same reference when its own turn comes.
  std::string reference(const VhNode* node) {
    if (const std::string* known = live_.references.reference(node)) {
      return *known;
    }
    std::string base = node->type == kVaporaType             ? "vapora"
                       : node->type == kTypeNoiseShader      ? "noise"
                       : node->type == kTypeLayerShader      ? "layers"
                       : node->type == kTypeStandardMaterial ? "material"
                                                             : "node";
    std::string ref = base;
    // Numbering starts at 2: with "noise" and "noise-2" taken, the next noise shader becomes
    // "noise-3".
    for (int n = 2; used_.count(ref) != 0; ++n) {
      ref = base + "-" + std::to_string(n);
    }
    used_.insert(ref);
    live_.references.add(const_cast<VhNode*>(node), ref);
    return ref;
  }

  // Calls gradient for gradient entries, and gradient calls this in turn for the settings, so both
  // share one conversion of values.
  sc::ParameterList list(const VhContainer& container) {
    sc::ParameterList out;
    for (const auto& [id, value] : container.entries) {
      switch (value.kind) {
        case VH_DTYPE_FLOAT:
          out.setFloat(id, value.real);
          break;
        case VH_DTYPE_INT32:
          out.setInt32(id, value.integer);
          break;
        case VH_DTYPE_BOOL:
          out.setBool(id, value.integer != 0);
          break;
        case VH_DTYPE_STRING:
          out.setString(id, value.text ? *value.text : std::string());
          break;
        case VH_DTYPE_LINK: {
          const VhNode* target = host_.world().findNode(value.link.serial);
          // A target that is gone or dying gives an empty link instead of a reference to a node
          // that the captured scene would not hold. The entry itself stays, and building it again
          // gives serial 0.
          out.setLink(id, target != nullptr && !target->dying ? reference(target) : "");
          break;
        }
        case VH_CUSTOMDATA_GRADIENT:
          // An entry of this kind that holds no gradient is left out.
          if (value.gradient) {
            out.set(sc::Parameter{id, gradient(*value.gradient)});
          }
          break;
        default:
          break;
      }
    }
    return out;
  }

  sc::Gradient gradient(const VhGradient& g) {
    sc::Gradient out;
    out.settings = list(g.settings);
    for (const VhGradientKnot& k : g.knots) {
      sc::GradientKnot knot;
      knot.position = k.pos;
      knot.r = k.col.x;
      knot.g = k.col.y;
      knot.b = k.col.z;
      knot.brightness = k.brightness;
      knot.bias = k.bias;
      knot.index = k.index;
      knot.interpolation = k.interpolation;
      out.knots.push_back(knot);
    }
    return out;
  }

  // Takes the node's own reference before descending, so a parent is named ahead of its children.
  sc::ShaderNode shader(const VhNode* node) {
    sc::ShaderNode out;
    out.reference = reference(node);
    out.type = node->type;
    out.name = live_.names.count(node) ? live_.names.at(node) : std::string();
    out.parameters = list(node->data);
    for (const VhNode* child : node->children) {
      out.children.push_back(shader(child));
    }
    if (node->kind == NodeKind::LayerShader) {
      // The cast is there only because Layers is called with a non-const node; the layers are just
      // read.
      for (const VhLayer* layer : Layers(const_cast<VhNode*>(node))) {
        out.layers.push_back(sc::Layer{layer->kind, list(layer->params)});
      }
    }
    return out;
  }

 private:
  Host& host_;
  LiveScene& live_;
  std::set<std::string> used_;
};

}  // namespace

LiveScene BuildScene(Host& host, const sc::Scene& scene, std::uint64_t budget) {
  LiveScene live;
  Builder builder(host, live, budget);
  // A plug-in's shader may make a child in its Init (a Vapora shader makes
  // its noise), so twice the shaders; the references are only the scene's.
  std::size_t shaders = 0;
  for (const sc::Material& material : scene.materials) {
    shaders += CountShaders(material.shaders);
  }
  // One document, the render settings, the materials and twice the shaders: 1 settings, 2
  // materials and 5 shaders make 1 + 1 + 2 + 10 = 14.
  host.world().reserveNodes(1 + scene.renderSettings.size() + scene.materials.size() + 2 * shaders);
  live.document = host.createDocument();
  builder.spend(NodeCost(*live.document));
  for (std::size_t i = 0; i < scene.renderSettings.size(); ++i) {
    VhNode* rs = host.createRenderSettings(live.document, i == scene.activeRenderSettings);
    live.names[rs] = scene.renderSettings[i].name;
    builder.apply(rs->data, scene.renderSettings[i].parameters);
    builder.spend(NodeCost(*rs) + TextCost(scene.renderSettings[i].name));
  }
  for (std::size_t i = 0; i < scene.materials.size(); ++i) {
    const sc::Material& material = scene.materials[i];
    const Place at{nullptr, "materials", i};
    VhNode* m = host.createMaterial(live.document, material.type);
    if (m == nullptr) {
      throw CommandError(at.text() + ": cannot create material '" + material.name + "'");
    }
    // Kept in the file's order: MaterialChannelJob takes the front one as the scene's first
    // material.
    live.materials.push_back(m);
    live.names[m] = material.name;
    builder.apply(m->data, material.parameters);
    builder.spend(NodeCost(*m) + TextCost(material.name));
    VhNode* pred = nullptr;
    for (std::size_t j = 0; j < material.shaders.size(); ++j) {
      // This temporary Place lives until builder.shader returns, which is as long as the Places of
      // nested children point to it.
      VhNode* s = builder.shader(material.shaders[j], Place{&at, "shaders", j});
      host.insertShader(m, s, pred);
      pred = s;
    }
  }
  // Must follow the loops above: a link in the first material may name a shader of the last one,
  // and render settings can hold links too.
  builder.resolveLinks();
  return live;
}

sc::Scene CaptureScene(Host& host, LiveScene& live) {
  Capturer capture(host, live);
  sc::Scene out;
  const VhNode* active = host.activeRenderSettings(live.document);
  for (const VhNode* node : live.document->children) {
    if (node->kind == NodeKind::RenderSettings) {
      if (node == active) {
        // The size before the push is the index this entry is about to get: with two settings
        // stored, the active third one is number 2.
        out.activeRenderSettings = out.renderSettings.size();
      }
      out.renderSettings.push_back(sc::RenderSettings{
          live.names.count(node) ? live.names.at(node) : std::string(), capture.list(node->data)});
    }
  }
  // A pass of its own, so materials come after all render settings whatever their order among the
  // document's children; invented references are numbered in that order too.
  for (const VhNode* node : live.document->children) {
    if (node->kind != NodeKind::Material) {
      continue;
    }
    sc::Material m;
    m.type = node->type;
    m.name = live.names.count(node) ? live.names.at(node) : std::string();
    m.parameters = capture.list(node->data);
    for (const VhNode* s : node->children) {
      m.shaders.push_back(capture.shader(s));
    }
    out.materials.push_back(std::move(m));
  }
  return out;
}

}  // namespace vh::command
