/*
 * Text is walked one code point at a time, and each glyph comes from a cache in Face that renders
 * it on first use. Measuring and drawing move the pen by the same cached advances, so a measured
 * width agrees with what is drawn. The const methods still fill the caches and change the face's
 * current size through face_, which is why two threads must not share a font at the same moment.
 */
#include "command/text_label.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "command/command_error.h"
#include "command/label_glyphs.h"

namespace vh::command {

// A glyph as FreeType rendered it at one pixel size, kept: a sheet of
// thousands of labels renders each of its few characters once per size, where
// hinting every glyph of every label again was most of its drawing.
struct RenderedGlyph {
  bool found = false;  // false: neither it nor the replacement character renders
  long advance = 0;    // in whole pixels
  int left = 0;
  int top = 0;
  bool coverage = false;  // an antialiased bitmap to blend
  int width = 0;
  int rows = 0;
  // The coverage value that means fully opaque: the bitmap's number of grays less one, so 255 for
  // 256 grays.
  double full = 255.0;
  std::vector<unsigned char> pixels;  // rows of width bytes
};

struct LabelFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int sized = 0;  // the pixel size set on the face, 0: none yet
  std::map<std::pair<int, char32_t>, RenderedGlyph> glyphs;
  std::map<int, int> ascents;

  // The face goes before the library that made it. Either may be null, since this also runs when
  // the LabelFont constructor throws halfway.
  ~Face() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }

  // FreeType loads glyphs at the face's current size, so this must come before every FT_Load_Char.
  void size(int pixels) {
    if (sized != pixels) {
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixels, 1)));
      sized = pixels;
    }
  }

  // The reference stays good while other glyphs are added, because a std::map does not move its
  // elements. A glyph that failed to render is kept too, with found false, and is not tried again.
  const RenderedGlyph& glyph(char32_t cp, int pixels) {
    const auto [it, made] = glyphs.try_emplace({pixels, cp});
    RenderedGlyph& g = it->second;
    if (!made) {
      return g;
    }
    size(pixels);
    g.found = FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0 ||
              FT_Load_Char(face, kReplacementCharacter, FT_LOAD_RENDER) == 0;
    if (!g.found) {
      return g;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType gives advances in 1/64 pixel: 640 >> 6 is 10 pixels.
    g.advance = slot->advance.x >> 6;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.coverage = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1;
    if (g.coverage) {
      g.width = static_cast<int>(bitmap.width);
      g.rows = static_cast<int>(bitmap.rows);
      g.full = static_cast<double>(bitmap.num_grays - 1);
      g.pixels.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
      for (int y = 0; y < g.rows; ++y) {
        // The slot's bitmap is overwritten by the next load, so its rows are copied. Rows in the
        // source lie pitch bytes apart; the copy is packed, so draw passes the width as its
        // stride.
        const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        std::copy_n(row, g.width, g.pixels.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
      }
    }
    return g;
  }
};

LabelFont::LabelFont(const std::filesystem::path& file) : face_(std::make_unique<Face>()) {
  RequireLabelFontFile(file);
  if (FT_Init_FreeType(&face_->library) != 0) {
    // Null again, so that ~Face does not release a library that never started.
    face_->library = nullptr;
    throw CommandError("cannot start FreeType to draw labels");
  }
  if (FT_New_Face(face_->library, file.c_str(), 0, &face_->face) != 0) {
    face_->face = nullptr;
    throw InputError("'" + file.string() + "' is no font FreeType can read");
  }
}

LabelFont::~LabelFont() = default;

int LabelFont::measure(std::string_view text, int pixels) const {
  long width = 0;
  // No step in the loop header: NextCodePoint moves i past what it decoded.
  for (std::size_t i = 0; i < text.size();) {
    const RenderedGlyph& glyph = face_->glyph(NextCodePoint(text, i), pixels);
    if (glyph.found) {
      width += glyph.advance;
    }
  }
  return static_cast<int>(width);
}

int LabelFont::ascent(int pixels) const {
  const auto [it, made] = face_->ascents.try_emplace(pixels, 0);
  if (made) {
    face_->size(pixels);
    // The height of 'H' above the baseline, also in 1/64 pixel. If it cannot be loaded, three
    // quarters of the size stands in: 15 for 20 pixels.
    it->second = FT_Load_Char(face_->face, U'H', FT_LOAD_DEFAULT) != 0
                     ? pixels * 3 / 4
                     : static_cast<int>(face_->face->glyph->metrics.horiBearingY >> 6);
  }
  return it->second;
}

void LabelFont::draw(vh::img::ImageBuffer& image, int x, int baseline, std::string_view text,
                     int pixels, TextColour colour) const {
  long penX = x;
  for (std::size_t i = 0; i < text.size();) {
    const RenderedGlyph& glyph = face_->glyph(NextCodePoint(text, i), pixels);
    if (!glyph.found) {
      continue;
    }
    if (glyph.coverage) {
      const GlyphCoverage coverage{glyph.pixels.data(), glyph.width, glyph.rows, glyph.width,
                                   glyph.full};
      // top counts upwards from the baseline while image rows count downwards, hence the
      // subtraction: baseline 100 and top 15 put the first row at 85.
      BlendGlyph(image, penX + glyph.left, static_cast<long>(baseline) - glyph.top, coverage,
                 colour);
    }
    penX += glyph.advance;
  }
}

}  // namespace vh::command
