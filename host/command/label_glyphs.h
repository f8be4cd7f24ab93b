// What the two label back ends (FreeType, and stb_truetype where FreeType is
// not to be had) share: reading the text, checking the font file, and laying
// a glyph's coverage over the image, so both draw labels the same way.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "command/text_label.h"
#include "imageio/image_buffer.h"

namespace vh::command {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one UTF-8 sequence at text[i] and moves i past it; malformed bytes
// give the replacement character, so any text can be drawn.
char32_t NextCodePoint(std::string_view text, std::size_t& i);

// A CommandError naming the package to install when the file is missing.
void RequireLabelFontFile(const std::filesystem::path& file);

// A glyph's antialiased coverage: one byte a pixel, rows `pitch` bytes apart,
// `full` the value of a pixel the glyph covers completely.
struct GlyphCoverage {
  const unsigned char* pixels = nullptr;
  int width = 0;
  int rows = 0;
  long pitch = 0;
  double full = 255.0;
};

// Blends the colour over the image where the glyph covers it, the glyph's
// top-left pixel at (left, top); what falls outside the image is clipped.
void BlendGlyph(vh::img::ImageBuffer& image, long left, long top, const GlyphCoverage& glyph,
                TextColour colour);

}  // namespace vh::command
