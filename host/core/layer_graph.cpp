#include "core/layer_graph.h"

#include <algorithm>
#include <unordered_set>

#include "core/scene_ops.h"
#include "core/world.h"

namespace vh {

VhNode* LayerTarget(const VhNode* layerShader, const VhLayer& layer) {
  const auto serial = layer.params.getLinkSerial(kLayerLink);
  return serial ? ResolveSerial(layerShader->world, *serial, DocumentOf(layerShader), 0) : nullptr;
}

VhNode* LinkedShader(const VhNode* layerShader, const VhLayer& layer) {
  if (layer.kind != kLayerShader) {
    return nullptr;
  }
  VhNode* child = LayerTarget(layerShader, layer);
  return child != nullptr && IsShaderKind(child->kind) ? child : nullptr;
}

VhNode* FindInLayers(const VhNode* layerShader, const std::function<bool(const VhNode*)>& wanted,
                     std::vector<std::size_t>* path) {
  if (layerShader == nullptr || layerShader->kind != NodeKind::LayerShader) {
    return nullptr;
  }
  struct Frame {
    const LayerShaderNode* node;
    std::size_t next;
  };
  std::vector<Frame> frames{{static_cast<const LayerShaderNode*>(layerShader), 0}};
  std::unordered_set<const VhNode*> entered{layerShader};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == frame.node->layers.size()) {
      frames.pop_back();
      continue;
    }
    VhNode* target = LayerTarget(frame.node, *frame.node->layers[frame.next++]);
    if (target == nullptr) {
      continue;
    }
    if (wanted(target)) {
      if (path != nullptr) {
        path->clear();
        for (const Frame& f : frames) {
          path->push_back(f.next - 1);
        }
      }
      return target;
    }
    if (target->kind == NodeKind::LayerShader && entered.insert(target).second) {
      frames.push_back({static_cast<const LayerShaderNode*>(target), 0});
    }
  }
  return nullptr;
}

bool LayerCycles::leadsBack(const VhNode* layerShader, const VhNode* linked) {
  if (linked == layerShader) {
    return true;
  }
  if (linked->kind != NodeKind::LayerShader || layerShader->kind != NodeKind::LayerShader) {
    return false;
  }
  // A link leads back exactly when both ends lie in one component, whose
  // root's index every finished visit keeps as its low one. Exploring from
  // the layer shader reaches what it links, unless the link has come to
  // lead somewhere since it was explored (a shader's preparation may put a
  // shader back into the document): the second call explores that one.
  explore(layerShader);
  explore(linked);
  return visits_.at(layerShader).low == visits_.at(linked).low;
}

void LayerCycles::explore(const VhNode* root) {
  if (visits_.count(root) != 0) {
    return;
  }
  struct Frame {
    const LayerShaderNode* node;
    std::size_t nextLayer;
  };
  std::vector<Frame> frames;
  std::vector<const VhNode*> open;  // Tarjan's stack
  const auto enter = [&](const VhNode* node) {
    visits_.emplace(node, Visit{next_, next_, true});
    ++next_;
    open.push_back(node);
    frames.push_back({static_cast<const LayerShaderNode*>(node), 0});
  };
  enter(root);
  while (!frames.empty()) {
    Frame& frame = frames.back();
    Visit& visit = visits_.at(frame.node);
    if (frame.nextLayer < frame.node->layers.size()) {
      const VhNode* child = LinkedShader(frame.node, *frame.node->layers[frame.nextLayer++]);
      if (child == nullptr || child->kind != NodeKind::LayerShader) {
        continue;
      }
      const auto seen = visits_.find(child);
      if (seen == visits_.end()) {
        enter(child);
      } else if (seen->second.onStack) {
        visit.low = std::min(visit.low, seen->second.index);
      }
      continue;
    }
    const VhNode* node = frame.node;
    frames.pop_back();
    if (!frames.empty()) {
      Visit& parent = visits_.at(frames.back().node);
      parent.low = std::min(parent.low, visit.low);
    }
    if (visit.low == visit.index) {
      // A finished component: each member takes the root's index as its low.
      const VhNode* member = nullptr;
      do {
        member = open.back();
        open.pop_back();
        Visit& m = visits_.at(member);
        m.onStack = false;
        m.low = visit.index;
      } while (member != node);
    }
  }
}

}  // namespace vh
