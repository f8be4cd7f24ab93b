// Labels where FreeType is not to be had (the cross builds): the same
// TrueType face drawn through stb_truetype. Glyph shapes differ from
// FreeType's by its hinting only; sizes, placement and blending are the same.
#include "command/text_label.h"

#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "command/command_error.h"
#include "command/label_glyphs.h"

namespace vh::command {

struct LabelFont::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};

  // The em square is `pixels` high, as FreeType's nominal pixel size.
  float scale(int pixels) const {
    return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixels < 1 ? 1 : pixels));
  }
  // A missing character draws as the replacement character, or as the
  // font's empty-box glyph when that is missing too.
  int glyph(char32_t cp) const {
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    return index != 0 ? index
                      : stbtt_FindGlyphIndex(&info, static_cast<int>(kReplacementCharacter));
  }
  long advance(int glyphIndex, float s) const {
    int width = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyphIndex, &width, &bearing);
    return std::lround(static_cast<double>(width) * static_cast<double>(s));
  }
};

LabelFont::LabelFont(const std::filesystem::path& file) : face_(std::make_unique<Face>()) {
  RequireLabelFontFile(file);
  std::ifstream in(file, std::ios::binary);
  face_->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const int offset = face_->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face_->data.data(), 0);
  if (offset < 0 || stbtt_InitFont(&face_->info, face_->data.data(), offset) == 0) {
    throw InputError("'" + file.string() + "' is no font this build can read");
  }
}

LabelFont::~LabelFont() = default;

int LabelFont::measure(std::string_view text, int pixels) const {
  const float s = face_->scale(pixels);
  long width = 0;
  for (std::size_t i = 0; i < text.size();) {
    width += face_->advance(face_->glyph(NextCodePoint(text, i)), s);
  }
  return static_cast<int>(width);
}

int LabelFont::ascent(int pixels) const {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  if (stbtt_GetGlyphBox(&face_->info, face_->glyph(U'H'), &x0, &y0, &x1, &y1) == 0) {
    return pixels * 3 / 4;
  }
  return static_cast<int>(std::lround(static_cast<double>(y1) * face_->scale(pixels)));
}

void LabelFont::draw(vh::img::ImageBuffer& image, int x, int baseline, std::string_view text,
                     int pixels, TextColour colour) const {
  const float s = face_->scale(pixels);
  long penX = x;
  for (std::size_t i = 0; i < text.size();) {
    const int glyph = face_->glyph(NextCodePoint(text, i));
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;  // from the baseline, negative upwards
    unsigned char* bitmap =
        stbtt_GetGlyphBitmap(&face_->info, 0.0f, s, glyph, &width, &height, &left, &top);
    BlendGlyph(image, penX + left, static_cast<long>(baseline) + top,
               GlyphCoverage{bitmap, width, height, width, 255.0}, colour);
    stbtt_FreeBitmap(bitmap, nullptr);
    penX += face_->advance(glyph, s);
  }
}

}  // namespace vh::command
