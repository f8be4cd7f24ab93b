#include "command/sweep_cells.h"

#include <algorithm>

#include "command/command_error.h"
#include "core/scene_ops.h"

namespace vh::command {
namespace {

// Copies made at most at once, counted in nodes: a sheet of a few cells of a
// small material copies every cell in one group, a large material fewer.
constexpr std::size_t kNodesAtOnce = 16384;

std::size_t NodesIn(const VhNode* node) {
  std::size_t n = 1;
  for (const VhNode* child : node->children) {
    n += NodesIn(child);
  }
  return n;
}

void AppendTo(VhNode* parent, VhNode* child) {
  InsertIntoList(parent, child, parent->children.empty() ? nullptr : parent->children.back());
}

}  // namespace

SweepCells::SweepCells(Host& host, VhNode* node, int channel, int cells, ContactSheet& sheet,
                       std::function<void(VhNode*, int)> giveValues)
    : host_(host),
      node_(node),
      material_(OwnerMaterial(node)),
      channel_(channel),
      cells_(cells),
      sheet_(sheet),
      giveValues_(std::move(giveValues)) {
  VhNode* shader = material_ != nullptr ? host_.channelShader(material_, channel_) : nullptr;
  std::size_t nodesPerCopy = 0;
  if (shader == node_ && node_->parent == material_) {
    copying_ = Copying::Node;
    nodesPerCopy = NodesIn(node_);
  } else if (shader != nullptr && OwnerMaterial(shader) == material_ &&
             material_->parent != nullptr) {
    // The graph may link any shader of the material's list: a copy of the
    // whole material, whose links go to its own copies, keeps it.
    copying_ = Copying::Material;
    nodesPerCopy = NodesIn(material_);
    for (const VhNode* at = node_; at != material_; at = at->parent) {
      const auto& list = at->parent->children;
      pathInMaterial_.push_back(
          static_cast<std::size_t>(std::find(list.begin(), list.end(), at) - list.begin()));
    }
    std::reverse(pathInMaterial_.begin(), pathInMaterial_.end());
  } else {
    copying_ = Copying::InPlace;
  }
  if (copying_ != Copying::InPlace && nodesPerCopy > kNodesAtOnce) {
    copying_ = Copying::InPlace;
  }
  cellsAtOnce_ = copying_ == Copying::InPlace
                     ? 1
                     : static_cast<int>(std::max<std::size_t>(kNodesAtOnce / nodesPerCopy, 1));
}

SweepCells::~SweepCells() {
  freeCopies();
}

VhNode* SweepCells::copyFor(int k) {
  if (copying_ == Copying::InPlace) {
    giveValues_(node_, k);
    return host_.channelShader(material_, channel_);
  }
  VhNode* copy = host_.clone(copying_ == Copying::Node ? node_ : material_);
  if (copy == nullptr) {
    throw CommandError("no memory to copy the node for cell " + std::to_string(k + 1));
  }
  copies_.push_back(copy);
  // In the scene's lists, so that the copy finds its material and document
  // as the node does.
  AppendTo(copying_ == Copying::Node ? material_ : material_->parent, copy);
  if (copying_ == Copying::Node) {
    giveValues_(copy, k);
    return copy;
  }
  VhNode* nodeCopy = copy;
  for (std::size_t index : pathInMaterial_) {
    nodeCopy = nodeCopy->children.at(index);
  }
  giveValues_(nodeCopy, k);
  return host_.channelShader(copy, channel_);
}

int SweepCells::open(int first, vh::render::Picture* room, int roomSize) {
  const int n = std::min({roomSize, cellsAtOnce_, cells_ - first});
  if (sinks_.capacity() < static_cast<std::size_t>(n)) {
    sinks_.reserve(static_cast<std::size_t>(std::max(n, std::min(roomSize, cellsAtOnce_))));
    copies_.reserve(sinks_.capacity());
  }
  sinks_.clear();
  for (int i = 0; i < n; ++i) {
    VhNode* shader = copyFor(first + i);
    if (shader == nullptr) {
      throw CommandError("channel " + std::to_string(channel_) +
                         " of the node's material holds no shader");
    }
    sinks_.push_back(sheet_.cellSink(first + i));
    room[i] = vh::render::Picture{{shader, channel_}, {}, false, &sinks_.back()};
  }
  return n;
}

void SweepCells::close(int, int) {
  freeCopies();
}

void SweepCells::freeCopies() {
  for (VhNode* copy : copies_) {
    FreeNode(copy);
  }
  copies_.clear();
}

}  // namespace vh::command
