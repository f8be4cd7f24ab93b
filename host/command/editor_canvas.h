// Flat shapes for the pictures of the editor: filled boxes, triangles and
// thick lines, antialiased, blended into an RGB image of doubles. Every
// coordinate is in the editor's own units and multiplied by the scale, so a
// picture at scale 2 is the same drawing at twice the pixels.
#pragma once

#include <string_view>

#include "command/text_label.h"
#include "imageio/image_buffer.h"

namespace vh::command {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

class EditorCanvas {
 public:
  EditorCanvas(int width, int height, int scale, TextColour background);

  int scale() const { return scale_; }
  const vh::img::ImageBuffer& image() const { return image_; }
  vh::img::ImageBuffer& image() { return image_; }

  void fill(int x, int y, int width, int height, TextColour colour);
  void frame(int x, int y, int width, int height, TextColour colour);  // one unit wide
  void triangle(Point a, Point b, Point c, TextColour colour);
  void line(Point from, Point to, double thickness, TextColour colour);
  // Text with its baseline at y, in a font of `pixels` units.
  void text(const LabelFont& font, int x, int baseline, std::string_view text, int pixels,
            TextColour colour);

 private:
  // Blends colour in where inside(x, y) holds, sampled 4 x 4 times a pixel
  // over the box [x0, x1) x [y0, y1) of pixels.
  template <class Inside>
  void cover(double x0, double y0, double x1, double y1, TextColour colour, Inside inside);
  void blend(int x, int y, TextColour colour, double share);

  int scale_;
  vh::img::ImageBuffer image_;
};

}  // namespace vh::command
