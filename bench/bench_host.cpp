/*
 * Keeps one host for the whole process in a function-local static, so whichever accessor or node
 * comes first loads the plug-in and sets up the document. A prepared node lives on that shared
 * host: its constructor creates, links, configures and prepares it in that order, and its
 * destructor releases it.
 */
#include "bench_host.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace bench {
namespace {

struct LoadedHost {
  vh::Host host;
  VhNode* document = nullptr;
};

LoadedHost& Loaded() {
  static const std::unique_ptr<LoadedHost> loaded = [] {
    auto l = std::make_unique<LoadedHost>();
    std::string error;
    // VAPORA_BENCH_PLUGIN names another plug-in folder, to time two builds of
    // the plug-in side by side under the same host.
    const char* other = std::getenv("VAPORA_BENCH_PLUGIN");
    const std::string folder = other != nullptr && *other != '\0' ? other : VAPORA_BENCH_PLUGIN_DIR;
    if (l->host.loadPlugin(folder, error) == nullptr) {
      std::fprintf(stderr, "bench: cannot load the plug-in: %s\n", error.c_str());
      std::exit(2);
    }
    l->document = l->host.createDocument();
    VhNode* settings = l->host.createRenderSettings(l->document);
    l->host.container(settings).setInt32(vh::kRenderEngine, 0);
    l->host.container(settings).setFloat(vh::kRenderAspect, 1.0);
    return l;
  }();
  return *loaded;
}

std::set<VhNode*> NoiseNodes(const vh::World& world) {
  std::set<VhNode*> nodes;
  for (const auto& entry : world.nodes()) {
    if (entry.second->kind == vh::NodeKind::NoiseShader) {
      nodes.insert(entry.second);
    }
  }
  return nodes;
}

}  // namespace

vh::Host& TheHost() {
  return Loaded().host;
}

VhNode* TheDocument() {
  return Loaded().document;
}

const std::vector<VhVector>& RenderPoints() {
  static const std::vector<VhVector> points = [] {
    std::vector<VhVector> p;
    p.reserve(kPointCount);
    for (int j = 0; j < 64; ++j) {
      for (int i = 0; i < 64; ++i) {
        // u runs fastest, from 0.5 / 64 = 0.0078125 to 63.5 / 64 = 0.9921875.
        p.push_back(VhVector{(i + 0.5) / 64.0, (j + 0.5) / 64.0, 0.0});
      }
    }
    return p;
  }();
  return points;
}

PreparedNode::PreparedNode(const Settings& settings, bool noChild) {
  LoadedHost& loaded = Loaded();
  vh::Host& host = loaded.host;
  const std::set<VhNode*> before = NoiseNodes(host.world());
  if (noChild) {
    host.faults().failOn(vh::FaultOp::NodeAlloc, 1);
  }
  node_ = host.createShader(kVaporaType);
  // Disarmed before the material is created, or a fault still armed could hit that allocation
  // instead.
  host.faults().disarm(vh::FaultOp::NodeAlloc);
  if (node_ == nullptr) {
    std::fprintf(stderr, "bench: cannot create a Vapora node\n");
    std::exit(2);
  }
  // The child is found by difference: a noise shader present now but not in the set taken before
  // creation. With none, child_ stays null.
  for (VhNode* n : NoiseNodes(host.world())) {
    if (before.count(n) == 0) {
      child_ = n;
    }
  }
  material_ = host.createMaterial(loaded.document);
  host.setChannelShader(material_, 0, node_);
  for (const Setting& s : settings) {
    host.container(node_).set(s.id, s.value);
  }
  host.initRender(node_);
}

PreparedNode::~PreparedNode() {
  vh::Host& host = TheHost();
  host.freeRender(node_);
  // Freeing the material takes the node with it, so render data must be released first, while the
  // node still exists.
  host.freeNode(material_);
}

}  // namespace bench
