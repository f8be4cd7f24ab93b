/*
 * Holds the drawing steps that do not depend on the font library: decoding text, refusing an
 * unusable font file and blending one glyph's coverage into the image.
 */
#include "command/label_glyphs.h"

#include <system_error>

#include "command/command_error.h"

namespace vh::command {

// The lead byte's high bits tell how many bytes follow, and each of those adds six bits: E2 82 AC
// goes from 0x2 to 0x82 to 0x20AC. The caller must make sure that i is inside text.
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
    return kReplacementCharacter;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is left unread, so the next call starts on it: C3 41 gives
    // the replacement character, then A.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) {
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

void RequireLabelFontFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    return;
  }
  // Only the default face comes from a package; a face the user named is
  // simply not there.
  if (file == DefaultLabelFont()) {
    throw InputError("label font '" + file.string() +
                     "' is missing (install fonts-dejavu-core, or give --font FILE)");
  }
  const bool exists = std::filesystem::exists(file, ec);
  throw InputError("--font " + file.string() +
                   (exists ? ": is no regular file" : ": no such file"));
}

void BlendGlyph(vh::img::ImageBuffer& image, long left, long top, const GlyphCoverage& glyph,
                TextColour colour) {
  const double ink[3] = {colour.r, colour.g, colour.b};
  // A glyph without pixels draws nothing.
  for (int row = 0; glyph.pixels != nullptr && row < glyph.rows; ++row) {
    const long py = top + row;
    if (py < 0 || py >= image.height) {
      continue;
    }
    const unsigned char* line = glyph.pixels + static_cast<long>(row) * glyph.pitch;
    for (int col = 0; col < glyph.width; ++col) {
      const long px = left + col;
      if (px < 0 || px >= image.width || line[col] == 0) {
        continue;
      }
      // Coverage 51 of 255 gives a = 0.2: a background of 1.0 under ink 0.0 becomes 0.8.
      const double a = static_cast<double>(line[col]) / glyph.full;
      const int ix = static_cast<int>(px);
      const int iy = static_cast<int>(py);
      for (int c = 0; c < 3; ++c) {
        image.set(ix, iy, c, image.get(ix, iy, c) * (1.0 - a) + ink[c] * a);
      }
    }
  }
}

}  // namespace vh::command
