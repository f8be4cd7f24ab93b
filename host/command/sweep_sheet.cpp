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
  // Trying every break of a very long title would take long; it shrinks instead.
  constexpr std::size_t kLongestBrokenTitle = 200;
  if (title.size() > kLongestBrokenTitle || font.measure(title, pixels) <= width) {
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
                        const std::string& title, const LabelFont& font, bool grid) {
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
                       std::to_string(height) + " pixels (at most " +
                       std::to_string(kMaxSheetSide) + " on a side and " +
                       std::to_string(kMaxSheetPixels) + " in all): use fewer values" +
                       (grid ? " or a smaller --cell" : ", a smaller --cell or other --columns"));
  }
  s.width = static_cast<int>(width);
  s.height = static_cast<int>(height);
  return s;
}

ContactSheet::ContactSheet(const SheetGeometry& geometry, const LabelFont& font)
    : geometry_(geometry),
      font_(font),
      image_(vh::img::ImageBuffer::Doubles(geometry.width, geometry.height, 3)) {
  auto& samples = std::get<vh::img::SampleVector<double>>(image_.samples);
  std::fill(samples.begin(), samples.end(), kPaper);
  const int lines = static_cast<int>(geometry_.title.size());
  const int lineHeight = lines > 0 ? geometry_.titleHeight / lines : 0;
  for (int i = 0; i < lines; ++i) {
    DrawCentred(image_, font_, geometry_.title[static_cast<std::size_t>(i)], geometry_.gap,
                geometry_.gap / 2 + i * lineHeight, geometry_.width - 2 * geometry_.gap, lineHeight,
                geometry_.titlePixels);
  }
}

void ContactSheet::place(int k, const vh::render::Image& render, const std::string& label) {
  const int x0 = geometry_.cellX(k);
  const int y0 = geometry_.cellY(k);
  const int w = std::min(render.width, geometry_.cellWidth);
  const int h = std::min(render.height, geometry_.cellHeight);
  const auto channels = static_cast<std::size_t>(render.channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t from =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(render.width) +
           static_cast<std::size_t>(x)) *
          channels;
      for (int c = 0; c < 3; ++c) {
        image_.set(x0 + x, y0 + y, c, render.pixels[from + static_cast<std::size_t>(c)]);
      }
    }
  }
  DrawCentred(image_, font_, label, x0, y0 + geometry_.cellHeight, geometry_.cellWidth,
              geometry_.labelHeight, geometry_.labelPixels);
}

}  // namespace vh::command
