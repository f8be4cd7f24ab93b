// Text for the pictures the command draws: one TrueType face through
// FreeType, antialiased, drawn straight into an image buffer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "imageio/image_buffer.h"

namespace vh::command {

// DejaVu Sans as Debian's fonts-dejavu-core installs it.
inline std::filesystem::path DefaultLabelFont() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

struct TextColour {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

// Each glyph is rendered once per pixel size and kept; a font is used by one
// thread at a time.
class LabelFont {
 public:
  // A CommandError when the file is missing or is no font FreeType reads.
  explicit LabelFont(const std::filesystem::path& file);
  ~LabelFont();
  LabelFont(const LabelFont&) = delete;
  LabelFont& operator=(const LabelFont&) = delete;

  // Width in pixels of the UTF-8 text at the given pixel height.
  int measure(std::string_view text, int pixels) const;
  // Draws the text with its baseline at y, starting at x; glyphs are clipped
  // to the buffer.
  void draw(vh::img::ImageBuffer& image, int x, int baseline, std::string_view text, int pixels,
            TextColour colour) const;
  // Distance from the baseline up to the top of a capital, for centring.
  int ascent(int pixels) const;

 private:
  struct Face;
  std::unique_ptr<Face> face_;
};

}  // namespace vh::command
