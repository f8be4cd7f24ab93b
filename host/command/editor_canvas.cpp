/*
 * Paints flat shapes and text into an RGB image, turning the caller's units into pixels. fill(),
 * and frame() through it, cover whole pixels, while triangle() and line() pass cover() a test that
 * says whether a point is inside, and cover() turns the share of samples that pass into an
 * opacity. Both ways end in blend(), which clips to the image. Shapes drawn later lie over earlier
 * ones, so a caller works from back to front.
 */
#include "command/editor_canvas.h"

#include <algorithm>
#include <cmath>

namespace vh::command {

EditorCanvas::EditorCanvas(int width, int height, int scale, TextColour background)
    : scale_(scale), image_(vh::img::ImageBuffer::Doubles(width * scale, height * scale, 3)) {
  fill(0, 0, width, height, background);
}

void EditorCanvas::blend(int x, int y, TextColour colour, double share) {
  if (x < 0 || y < 0 || x >= image_.width || y >= image_.height || share <= 0.0) {
    return;
  }
  const double ink[3] = {colour.r, colour.g, colour.b};
  for (int c = 0; c < 3; ++c) {
    // A share of 0.25 of ink 1.0 over 0.2 gives 0.2 * 0.75 + 0.25 = 0.4.
    image_.set(x, y, c, image_.get(x, y, c) * (1.0 - share) + ink[c] * share);
  }
}

void EditorCanvas::fill(int x, int y, int width, int height, TextColour colour) {
  // The box is clipped before the loops, so one that lies outside the image or has no width paints
  // nothing. At scale 2, x 3 and width 4 cover pixels 6 to 13.
  const int x0 = std::max(x * scale_, 0);
  const int y0 = std::max(y * scale_, 0);
  const int x1 = std::min((x + width) * scale_, image_.width);
  const int y1 = std::min((y + height) * scale_, image_.height);
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      blend(px, py, colour, 1.0);
    }
  }
}

void EditorCanvas::frame(int x, int y, int width, int height, TextColour colour) {
  fill(x, y, width, 1, colour);
  fill(x, y + height - 1, width, 1, colour);
  fill(x, y, 1, height, colour);
  fill(x + width - 1, y, 1, height, colour);
}

template <class Inside>
void EditorCanvas::cover(double x0, double y0, double x1, double y1, TextColour colour,
                         Inside inside) {
  constexpr int kSub = 4;
  const int px0 = std::max(static_cast<int>(std::floor(x0)), 0);
  const int py0 = std::max(static_cast<int>(std::floor(y0)), 0);
  const int px1 = std::min(static_cast<int>(std::ceil(x1)), image_.width);
  const int py1 = std::min(static_cast<int>(std::ceil(y1)), image_.height);
  for (int py = py0; py < py1; ++py) {
    for (int px = px0; px < px1; ++px) {
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel; 4 hits of the 16 blend the
          // colour in at 0.25.
          const double x = px + (sx + 0.5) / kSub;
          const double y = py + (sy + 0.5) / kSub;
          hits += inside(x, y) ? 1 : 0;
        }
      }
      blend(px, py, colour, static_cast<double>(hits) / (kSub * kSub));
    }
  }
}

void EditorCanvas::triangle(Point a, Point b, Point c, TextColour colour) {
  const double s = scale_;
  a = {a.x * s, a.y * s};
  b = {b.x * s, b.y * s};
  c = {c.x * s, c.y * s};
  const auto side = [](Point p, Point q, double x, double y) {
    return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
  };
  cover(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
        std::max({a.y, b.y, c.y}), colour, [&](double x, double y) {
          const double ab = side(a, b, x, y);
          const double bc = side(b, c, x, y);
          const double ca = side(c, a, x, y);
          // The corners may come in either turning order: a point is inside when it lies on the
          // same side of all three edges, or on an edge.
          return (ab >= 0.0 && bc >= 0.0 && ca >= 0.0) || (ab <= 0.0 && bc <= 0.0 && ca <= 0.0);
        });
}

void EditorCanvas::line(Point from, Point to, double thickness, TextColour colour) {
  const double s = scale_;
  const Point p{from.x * s, from.y * s};
  const Point q{to.x * s, to.y * s};
  const double half = thickness * s / 2.0;
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  const double length2 = dx * dx + dy * dy;
  cover(std::min(p.x, q.x) - half, std::min(p.y, q.y) - half, std::max(p.x, q.x) + half,
        std::max(p.y, q.y) + half, colour, [&](double x, double y) {
          // t marks the nearest point of the segment, 0 at p and 1 at q. The clamp gives the line
          // round ends, and a line of no length becomes a dot instead of a division by zero.
          const double t = length2 > 0.0
                               ? std::clamp(((x - p.x) * dx + (y - p.y) * dy) / length2, 0.0, 1.0)
                               : 0.0;
          const double ex = p.x + t * dx - x;
          const double ey = p.y + t * dy - y;
          return ex * ex + ey * ey <= half * half;
        });
}

void EditorCanvas::text(const LabelFont& font, int x, int baseline, std::string_view text,
                        int pixels, TextColour colour) {
  font.draw(image_, x * scale_, baseline * scale_, text, pixels * scale_, colour);
}

}  // namespace vh::command
