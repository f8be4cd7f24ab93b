// A font keeps what it rendered: text drawn after other sizes and other text
// is pixel for pixel what a fresh font draws, and measures the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/text_label.h"
#include "imageio/image_buffer.h"

namespace {

struct Drawn {
  std::string text;
  int pixels;
};

vh::img::ImageBuffer Draw(const vh::command::LabelFont& font, const Drawn& d) {
  vh::img::ImageBuffer image = vh::img::ImageBuffer::Doubles(160, 48, 3);
  font.draw(image, 3, 4 + font.ascent(d.pixels), d.text, d.pixels, {0.2, 0.4, 0.6});
  return image;
}

TEST(LabelFont, TextDrawnAfterOtherTextAndSizesIsWhatAFreshFontDraws) {
  // The same characters at sizes that follow one another, a size again after
  // others, a character the font lacks and one outside Unicode.
  const std::vector<Drawn> sequence = {
      {"0.25, 1.5", 11}, {"0.25, 1.5", 12},     {"Scale \u00D7 W", 20},
      {"0.25, 1.5", 11}, {"\u4E00\u0416 g", 9}, {std::string("bad \xF4\x90\x80\x80 byte"), 14},
      {"Wg", 7}};
  const vh::command::LabelFont kept(vh::command::DefaultLabelFont());
  for (const Drawn& d : sequence) {
    const vh::command::LabelFont fresh(vh::command::DefaultLabelFont());
    const int width = fresh.measure(d.text, d.pixels);
    EXPECT_GT(width, 0) << d.text;
    EXPECT_EQ(kept.measure(d.text, d.pixels), width) << d.text << " at " << d.pixels;
    const vh::img::ImageBuffer want = Draw(fresh, d);
    const vh::img::ImageBuffer got = Draw(kept, d);
    EXPECT_TRUE(got.samples == want.samples) << d.text << " at " << d.pixels;
  }
}

}  // namespace
