// The layout of a contact sheet: a title line, then cells in rows, each a
// rendered picture with its label underneath, on a light background.
#pragma once

#include <string>
#include <vector>

#include "command/text_label.h"
#include "imageio/image_buffer.h"
#include "render/render_job.h"

namespace vh::command {

inline constexpr int kMaxSheetSide = 16384;
inline constexpr long long kMaxSheetPixels = 1LL << 24;  // 384 MiB of doubles

struct SheetGeometry {
  int columns = 1;
  int rows = 1;
  int cellWidth = 0;
  int cellHeight = 0;
  int gap = 0;          // between cells and around the sheet
  int labelPixels = 0;  // font size of the cell labels
  int labelHeight = 0;  // strip under each cell
  int titlePixels = 0;
  int titleHeight = 0;             // 0 without a title
  std::vector<std::string> title;  // one line, or two when one is too wide
  int width = 0;
  int height = 0;

  // Top-left corner of cell k's picture (cells fill rows left to right).
  int cellX(int k) const { return gap + (k % columns) * (cellWidth + gap); }
  int cellY(int k) const { return gap + titleHeight + (k / columns) * (cellHeight + labelHeight); }
};

// An empty title leaves no room for one. A CommandError when the sheet would
// exceed kMaxSheetSide on a side or kMaxSheetPixels in all.
// A grid's columns are its first parameter's values; a strip's may be chosen
// (--columns), which the error for a sheet too large then suggests.
SheetGeometry PlanSheet(int cells, int columns, int cellWidth, int cellHeight,
                        const std::string& title, const LabelFont& font, bool grid = false);

// The sheet's image, filled one cell at a time so that no render is kept.
class ContactSheet {
 public:
  // The background and the title.
  ContactSheet(const SheetGeometry& geometry, const LabelFont& font);

  // Copies cell k's render (RGB, at least the cell's size) into place and
  // writes its label underneath.
  void place(int k, const vh::render::Image& render, const std::string& label);

  const vh::img::ImageBuffer& image() const { return image_; }

 private:
  SheetGeometry geometry_;
  const LabelFont& font_;
  vh::img::ImageBuffer image_;
};

}  // namespace vh::command
