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
inline constexpr long long kMaxSheetPixels = 1LL << 24;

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

// The sheet's image in the file's sample type. Each cell's render goes
// straight into its place from the render's workers (cellSink); the paper,
// the title and every label are drawn once around the cells (drawSurround),
// which may run while the workers sample, since it writes no cell's pixel.
class ContactSheet {
 public:
  // The image is left unset until the cells and the surround fill it.
  ContactSheet(const SheetGeometry& geometry, vh::img::SampleType storage);

  // labels[k]: what is written under cell k; one label per cell.
  void drawSurround(const LabelFont& font, const std::vector<std::string>& labels);

  // Where cell k's render of the cell's size goes, one row of samples at a
  // time, from any number of threads.
  class CellSink final : public vh::render::PixelSink {
   public:
    CellSink(vh::img::ImageBuffer& image, int x0, int y0) : image_(image), x0_(x0), y0_(y0) {}
    void storeRow(int x, int y, int count, const double* samples) override {
      image_.store(image_.index(x0_ + x, y0_ + y, 0), samples, static_cast<std::size_t>(count) * 3);
    }

   private:
    vh::img::ImageBuffer& image_;
    int x0_;
    int y0_;
  };
  CellSink cellSink(int k) { return {image_, geometry_.cellX(k), geometry_.cellY(k)}; }

  const vh::img::ImageBuffer& image() const { return image_; }

 private:
  SheetGeometry geometry_;
  vh::img::ImageBuffer image_;
};

}  // namespace vh::command
