// The cells of a contact sheet as the pictures of one render pass. Each cell
// samples a copy of the scene's node holding the cell's values, made when its
// group of cells comes up and freed once the group is sampled, so that the
// cells are prepared once each and sampled side by side by the same workers.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "command/sweep_sheet.h"
#include "core/host.h"
#include "render/render_job.h"

namespace vh::command {

class SweepCells final : public vh::render::PictureSource {
 public:
  // giveValues(copy, k) sets cell k's values on a copy of node. The channel
  // of node's material that the cells show must hold a shader.
  SweepCells(Host& host, VhNode* node, int channel, int cells, ContactSheet& sheet,
             std::function<void(VhNode*, int)> giveValues);
  ~SweepCells();
  SweepCells(const SweepCells&) = delete;
  SweepCells& operator=(const SweepCells&) = delete;

  int count() const override { return cells_; }
  int open(int first, vh::render::Picture* room, int roomSize) override;
  void close(int first, int n) override;

  // What a cell's copy is: the node alone (it is the channel's shader), its
  // whole material (the node sits in a layer graph), or none: a material too
  // large to copy for every cell takes each cell's values on the scene's own
  // node, a cell at a time.
  enum class Copying { Node, Material, InPlace };
  Copying copying() const { return copying_; }

 private:
  VhNode* copyFor(int k);
  void freeCopies();

  Host& host_;
  VhNode* node_;
  VhNode* material_;
  int channel_;
  int cells_;
  ContactSheet& sheet_;
  std::function<void(VhNode*, int)> giveValues_;
  Copying copying_ = Copying::Node;
  int cellsAtOnce_ = 1;
  std::vector<std::size_t> pathInMaterial_;  // child indices from the material down to the node
  std::vector<VhNode*> copies_;              // the open group's
  std::vector<ContactSheet::CellSink> sinks_;
};

}  // namespace vh::command
