#include "command/sweep_sheet.h"

#include <algorithm>

#include "command/command_error.h"

namespace vh::command {
namespace {

constexpr double kPaper = 0.94;
constexpr TextColour kInk{0.13, 0.13, 0.13};
constexpr int kSmallestText = 7;

// The largest size up to pixels at which the text fits the width.
int FittingSize(const LabelFont& font, const std::string& text, int pixels, int width) {
  while (pixels > kSmallestText && font.measure(text, pixels) > width) {
    --pixels;
  }
  return pixels;
}

void DrawCentred(vh::img::ImageBuffer& image, const LabelFont& font, const std::string& text,
                 int left, int top, int width, int height, int pixels) {
  const int size = FittingSize(font, text, pixels, width);
  const int x = left + (width - font.measure(text, size)) / 2;
  const int baseline = top + (height + font.ascent(size)) / 2;
  font.draw(image, std::max(x, left), baseline, text, size, kInk);
}

// The title as it fits the width: whole, or broken at the space that makes
// the longer of the two lines shortest.
std::vector<std::string> TitleLines(const LabelFont& font, const std::string& title, int pixels,
                                    int width) {
  if (title.empty()) {
    return {};
  }
  if (font.measure(title, pixels) <= width) {
    return {title};
  }
  std::size_t best = std::string::npos;
  int bestWidth = 0;
  for (std::size_t i = title.find(' '); i != std::string::npos; i = title.find(' ', i + 1)) {
    const int longer = std::max(font.measure(title.substr(0, i), pixels),
                                font.measure(title.substr(i + 1), pixels));
    if (best == std::string::npos || longer < bestWidth) {
      best = i;
      bestWidth = longer;
    }
  }
  if (best == std::string::npos) {
    return {title};
  }
  return {title.substr(0, best), title.substr(best + 1)};
}

}  // namespace

SheetGeometry PlanSheet(int cells, int columns, int cellWidth, int cellHeight,
                        const std::string& title, const LabelFont& font) {
  SheetGeometry s;
  s.columns = std::clamp(columns, 1, std::max(cells, 1));
  s.rows = (std::max(cells, 1) + s.columns - 1) / s.columns;
  s.cellWidth = cellWidth;
  s.cellHeight = cellHeight;
  const int side = std::min(cellWidth, cellHeight);
  s.gap = std::clamp(side / 16, 4, 16);
  s.labelPixels = std::clamp(side / 9, 9, 20);
  s.labelHeight = s.labelPixels * 2;
  s.titlePixels = s.labelPixels + s.labelPixels / 4;
  const long long width = static_cast<long long>(s.columns) * (cellWidth + s.gap) + s.gap;
  if (width <= kMaxSheetSide) {
    s.title = TitleLines(font, title, s.titlePixels, static_cast<int>(width) - 2 * s.gap);
  }
  s.titleHeight = s.title.empty() ? 0
                                  : s.titlePixels * 2 + static_cast<int>(s.title.size() - 1) *
                                                            s.titlePixels * 5 / 4;
  const long long height =
      static_cast<long long>(s.rows) * (cellHeight + s.labelHeight) + s.titleHeight + s.gap;
  if (width > kMaxSheetSide || height > kMaxSheetSide || width * height > kMaxSheetPixels) {
    throw CommandError("the sheet would be " + std::to_string(width) + "x" +
                       std::to_string(height) +
                       " pixels: use fewer values, more --columns or a smaller --cell");
  }
  s.width = static_cast<int>(width);
  s.height = static_cast<int>(height);
  return s;
}

vh::img::ImageBuffer ComposeSheet(const SheetGeometry& sheet,
                                  const std::vector<vh::render::Image>& cells,
                                  const std::vector<std::string>& labels, const LabelFont& font) {
  auto image = vh::img::ImageBuffer::Doubles(sheet.width, sheet.height, 3);
  auto& samples = std::get<std::vector<double>>(image.samples);
  std::fill(samples.begin(), samples.end(), kPaper);

  const int lineHeight = sheet.titleHeight / std::max<int>(static_cast<int>(sheet.title.size()), 1);
  for (std::size_t i = 0; i < sheet.title.size(); ++i) {
    DrawCentred(image, font, sheet.title[i], sheet.gap,
                sheet.gap / 2 + static_cast<int>(i) * lineHeight, sheet.width - 2 * sheet.gap,
                lineHeight, sheet.titlePixels);
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const vh::render::Image& cell = cells[k];
    const int x0 = sheet.cellX(static_cast<int>(k));
    const int y0 = sheet.cellY(static_cast<int>(k));
    const int w = std::min(cell.width, sheet.cellWidth);
    const int h = std::min(cell.height, sheet.cellHeight);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t from =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(cell.width) +
             static_cast<std::size_t>(x)) *
            static_cast<std::size_t>(cell.channels);
        for (int c = 0; c < 3; ++c) {
          image.set(x0 + x, y0 + y, c, cell.pixels[from + static_cast<std::size_t>(c)]);
        }
      }
    }
    if (k < labels.size()) {
      DrawCentred(image, font, labels[k], x0, y0 + sheet.cellHeight, sheet.cellWidth,
                  sheet.labelHeight, sheet.labelPixels);
    }
  }
  return image;
}

}  // namespace vh::command
