#include "command/text_label.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "command/command_error.h"

namespace vh::command {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i] and moves i past it; malformed bytes
// give the replacement character, so any text can be drawn.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) {
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) {
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

}  // namespace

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
           FT_Load_Char(face, kReplacement, FT_LOAD_RENDER) == 0;
  }
};

std::filesystem::path DefaultLabelFont() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

LabelFont::LabelFont(const std::filesystem::path& file) : face_(std::make_unique<Face>()) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw CommandError("label font '" + file.string() +
                       "' is missing (install fonts-dejavu-core, or give --font FILE)");
  }
  if (FT_Init_FreeType(&face_->library) != 0) {
    face_->library = nullptr;
    throw CommandError("cannot start FreeType to draw labels");
  }
  if (FT_New_Face(face_->library, file.c_str(), 0, &face_->face) != 0) {
    face_->face = nullptr;
    throw CommandError("'" + file.string() + "' is no font FreeType can read");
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
  const double ink[3] = {colour.r, colour.g, colour.b};
  long penX = x;
  for (std::size_t i = 0; i < text.size();) {
    if (!face_->load(NextCodePoint(text, i))) {
      continue;
    }
    const FT_GlyphSlot glyph = face_->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1) {
      const double levels = static_cast<double>(bitmap.num_grays - 1);
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const long py = static_cast<long>(baseline) - glyph->bitmap_top + static_cast<long>(row);
        if (py < 0 || py >= image.height) {
          continue;
        }
        const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const long px = penX + glyph->bitmap_left + static_cast<long>(col);
          if (px < 0 || px >= image.width || line[col] == 0) {
            continue;
          }
          const double a = static_cast<double>(line[col]) / levels;
          for (int c = 0; c < 3; ++c) {
            const int ix = static_cast<int>(px);
            const int iy = static_cast<int>(py);
            image.set(ix, iy, c, image.get(ix, iy, c) * (1.0 - a) + ink[c] * a);
          }
        }
      }
    }
    penX += glyph->advance.x >> 6;
  }
}

}  // namespace vh::command
