#include "command/sweep_sheet.h"

#include <algorithm>
#include <variant>

#include "command/command_error.h"

namespace vh::command {
namespace {

constexpr double kPaper = 0.94;
constexpr TextColour kInk{0.13, 0.13, 0.13};
// The floor for shrinking: text still too wide at this size is drawn anyway and runs past its box.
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
  // Centres the part above the baseline: with height 40 and ascent 16 the baseline is 28 below
  // top, leaving 12 above the text and 12 below the baseline.
  const int baseline = top + (height + font.ascent(size)) / 2;
  // Text wider than the box would give an x left of it; the max keeps its beginning in view.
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
    // The strict comparison keeps the earlier of two equally good breaks. The winner may still be
    // too wide, in which case DrawCentred shrinks each line.
    if (best == std::string::npos || longer < bestWidth) {
      best = i;
      bestWidth = longer;
    }
  }
  if (best == std::string::npos) {
    return {title};
  }
  // Leaves out the space at the break.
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

namespace {

void FillWithPaper(vh::img::ImageBuffer& band) {
  auto& samples = std::get<vh::img::SampleVector<double>>(band.samples);
  std::fill(samples.begin(), samples.end(), kPaper);
}

vh::img::ImageBuffer PaperBand(int width, int height) {
  vh::img::ImageBuffer band = vh::img::ImageBuffer::Doubles(width, height, 3);
  FillWithPaper(band);
  return band;
}

// Paper in the sheet's sample type: narrowed once, copied where it goes.
class PaperRow {
 public:
  PaperRow(vh::img::SampleType type, int width)
      : row_(vh::img::ImageBuffer::Unset(type, width, 1, 3)) {
    const std::vector<double> paper(static_cast<std::size_t>(width) * 3, kPaper);
    row_.store(0, paper.data(), paper.size());
  }
  // count pixels of paper from (x, y) on to the right.
  void copyInto(vh::img::ImageBuffer& image, int x, int y, int count) const {
    copySamples(image, image.index(x, y, 0), static_cast<std::size_t>(count) * 3);
  }
  // count samples of paper from sample first on, in rows' worth at a time.
  void copySamples(vh::img::ImageBuffer& image, std::size_t first, std::size_t count) const {
    std::visit(
        [&](const auto& from) {
          auto& to = std::get<std::decay_t<decltype(from)>>(image.samples);
          for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(count - done, from.size());
            std::copy_n(from.begin(), n, to.begin() + static_cast<std::ptrdiff_t>(first + done));
            done += n;
          }
        },
        row_.samples);
  }

 private:
  vh::img::ImageBuffer row_;
};

// Rows y0 .. y0 + band.height of the sheet from a band composed in doubles.
// A band is mostly bare paper, which needs no narrowing of its own.
void StoreBand(vh::img::ImageBuffer& sheet, const vh::img::ImageBuffer& band, int y0,
               const PaperRow& paper) {
  const auto& samples = std::get<vh::img::SampleVector<double>>(band.samples);
  const std::size_t first = sheet.index(0, y0, 0);
  for (std::size_t k = 0; k < samples.size();) {
    std::size_t end = k;
    while (end < samples.size() && samples[end] == kPaper) {
      ++end;
    }
    paper.copySamples(sheet, first + k, end - k);
    for (k = end; end < samples.size() && samples[end] != kPaper;) {
      ++end;
    }
    sheet.store(first + k, samples.data() + k, end - k);
    k = end;
  }
}

}  // namespace

// The sheet is paper with the title above the cells and a band of labels
// under each row of cells; the text is blended over the paper in doubles,
// as a band at a time, and only then narrowed to the sheet's samples.
// Between the pictures of a row there is only paper.
ContactSheet::ContactSheet(const SheetGeometry& geometry, vh::img::SampleType storage)
    : geometry_(geometry),
      image_(vh::img::ImageBuffer::Unset(storage, geometry.width, geometry.height, 3)) {}

void ContactSheet::drawSurround(const LabelFont& font, const std::vector<std::string>& labels) {
  const SheetGeometry& g = geometry_;
  const int top = g.cellY(0);
  // One row of paper narrowed once; the gaps beside the cells are copies.
  const PaperRow paper(image_.type(), g.width);
  vh::img::ImageBuffer title = PaperBand(g.width, top);
  const int lines = static_cast<int>(g.title.size());
  const int lineHeight = lines > 0 ? g.titleHeight / lines : 0;
  for (int i = 0; i < lines; ++i) {
    DrawCentred(title, font, g.title[static_cast<std::size_t>(i)], g.gap,
                g.gap / 2 + i * lineHeight, g.width - 2 * g.gap, lineHeight, g.titlePixels);
  }
  StoreBand(image_, title, 0, paper);

  vh::img::ImageBuffer band = PaperBand(g.width, g.labelHeight);
  const int cells = static_cast<int>(labels.size());
  for (int row = 0; row < g.rows; ++row) {
    const int first = row * g.columns;
    const int placed = std::clamp(cells - first, 0, g.columns);
    const int y0 = g.cellY(first);
    for (int y = y0; y < y0 + g.cellHeight; ++y) {
      int x = 0;
      for (int k = first; k < first + placed; ++k) {
        paper.copyInto(image_, x, y, g.cellX(k) - x);
        x = g.cellX(k) + g.cellWidth;
      }
      paper.copyInto(image_, x, y, g.width - x);
    }
    if (row > 0) {
      FillWithPaper(band);
    }
    for (int k = first; k < first + placed; ++k) {
      DrawCentred(band, font, labels[static_cast<std::size_t>(k)], g.cellX(k), 0, g.cellWidth,
                  g.labelHeight, g.labelPixels);
    }
    StoreBand(image_, band, y0 + g.cellHeight, paper);
  }
}

}  // namespace vh::command
