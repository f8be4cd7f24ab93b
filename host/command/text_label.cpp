#include "command/text_label.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "command/command_error.h"
#include "command/label_glyphs.h"

namespace vh::command {

struct LabelFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  ~Face() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }

  void size(int pixels) const {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixels, 1)));
  }
  // The glyph slot holds the rendered glyph afterwards; false when the font
  // cannot render it.
  bool load(char32_t cp) const {
    return FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0 ||
           FT_Load_Char(face, kReplacementCharacter, FT_LOAD_RENDER) == 0;
  }
};

LabelFont::LabelFont(const std::filesystem::path& file) : face_(std::make_unique<Face>()) {
  RequireLabelFontFile(file);
  if (FT_Init_FreeType(&face_->library) != 0) {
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
  face_->size(pixels);
  long width = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (face_->load(NextCodePoint(text, i))) {
      width += face_->face->glyph->advance.x >> 6;
    }
  }
  return static_cast<int>(width);
}

int LabelFont::ascent(int pixels) const {
  face_->size(pixels);
  if (FT_Load_Char(face_->face, U'H', FT_LOAD_DEFAULT) != 0) {
    return pixels * 3 / 4;
  }
  return static_cast<int>(face_->face->glyph->metrics.horiBearingY >> 6);
}

void LabelFont::draw(vh::img::ImageBuffer& image, int x, int baseline, std::string_view text,
                     int pixels, TextColour colour) const {
  face_->size(pixels);
  long penX = x;
  for (std::size_t i = 0; i < text.size();) {
    if (!face_->load(NextCodePoint(text, i))) {
      continue;
    }
    const FT_GlyphSlot glyph = face_->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1) {
      const GlyphCoverage coverage{bitmap.buffer, static_cast<int>(bitmap.width),
                                   static_cast<int>(bitmap.rows), bitmap.pitch,
                                   static_cast<double>(bitmap.num_grays - 1)};
      BlendGlyph(image, penX + glyph->bitmap_left, static_cast<long>(baseline) - glyph->bitmap_top,
                 coverage, colour);
    }
    penX += glyph->advance.x >> 6;
  }
}

}  // namespace vh::command
