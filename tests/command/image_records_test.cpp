// What an image of the command records of what made it, read back through
// the built command and through the file formats' own fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imageio/image_io.h"
#include "support/host_command.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using vapora_test::CommandResult;
using vapora_test::ReadFile;

class ImageRecords : public vapora_test::HostCommandTest {
 protected:
  std::vector<vh::img::ImageRecord> records(const std::string& name) const {
    std::string error;
    auto read = vh::img::ReadImageRecords(path(name), error);
    EXPECT_TRUE(read) << error;
    return read.value_or(std::vector<vh::img::ImageRecord>());
  }
  static std::string text(const std::vector<vh::img::ImageRecord>& records,
                          const std::string& key) {
    for (const auto& r : records) {
      if (r.key == key) {
        return r.text;
      }
    }
    return "(none)";
  }
};

// The scene an image records renders the same pixels without the overrides
// that made it, from PNG and OpenEXR alike, through every command that takes
// a scene.
TEST_F(ImageRecords, AnImageGivesBackTheSceneThatMadeIt) {
  std::vector<std::string> images = {"made.png"};
  if (vh::img::OpenExrAvailable()) {
    images.push_back("made.exr");
  }
  const std::string overrides =
      "--set VAPORA_SCALE=1.5 --set 'Noise Strength=0.35' "
      "--gradient '0:0,0,0:3 1:1,0.5,0.25'";
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    ASSERT_EQ(host("render --size 40x24 -q " + overrides + " -o '" + path(image) + "'").exitCode,
              0);
    const auto recorded = records(image);
    EXPECT_THAT(text(recorded, "Software"), StartsWith("vapora-host "));
    EXPECT_EQ(text(recorded, "vaporaOverrides"),
              "--set VAPORA_SCALE=1.5 --set 'Noise Strength=0.35' --gradient '0:0,0,0:3 "
              "1:1,0.5,0.25'");
    EXPECT_THAT(text(recorded, "vaporaScene"), HasSubstr("\"format\": \"vapora-scene\""));

    const CommandResult scene = host("scene --from '" + path(image) + "' -o -");
    ASSERT_EQ(scene.exitCode, 0) << scene.err;
    EXPECT_EQ(scene.out, text(recorded, "vaporaScene"));
    EXPECT_THAT(scene.out,
                HasSubstr("\"name\": \"VAPORA_SCALE\", \"type\": \"float\", \"value\": 1.5}"));

    ASSERT_EQ(
        host("render - --size 40x24 -q -o '" + path("again.png") + "' < '" + path(image) + "'")
            .exitCode,
        3);  // an image is no scene on standard input
    ASSERT_EQ(host("render '" + path(image) + "' --size 40x24 -q -o '" + path("again.exr") + "'")
                  .exitCode,
              vh::img::OpenExrAvailable() ? 0 : 2);
    const CommandResult sampled = host("sample '" + path(image) + "' 0.45,0.5 0.3,0.6");
    const CommandResult direct = host("sample 0.45,0.5 0.3,0.6 " + overrides);
    ASSERT_EQ(sampled.exitCode, 0) << sampled.err;
    EXPECT_EQ(sampled.out, direct.out);
  }
  ASSERT_EQ(host("render '" + path("made.png") + "' --size 40x24 -q -o '" + path("again.png") + "'")
                .exitCode,
            0);
  std::string error;
  const auto made = vh::img::ReadImage(path("made.png"), error);
  const auto again = vh::img::ReadImage(path("again.png"), error);
  ASSERT_TRUE(made && again) << error;
  EXPECT_EQ(made->samples, again->samples);
}

// Every image states its colour space: PNG with linear gamma and Rec. 709
// chromaticities before its pixels, OpenEXR with its chromaticities.
TEST_F(ImageRecords, EveryImageStatesItsColourSpace) {
  ASSERT_EQ(host("render --size 8 -q -o '" + path("c.png") + "'").exitCode, 0);
  const std::string png = ReadFile(path("c.png"));
  const std::size_t chrm = png.find("cHRM");
  const std::size_t gama = png.find("gAMA");
  ASSERT_NE(chrm, std::string::npos);
  ASSERT_NE(gama, std::string::npos);
  EXPECT_LT(gama, png.find("IDAT"));
  EXPECT_EQ(png.substr(gama + 4, 4), std::string("\x00\x01\x86\xa0", 4));  // 1.0: linear
  EXPECT_EQ(png.substr(chrm + 4, 8), std::string("\x00\x00\x7a\x26\x00\x00\x80\x84", 8));  // D65
  if (vh::img::OpenExrAvailable()) {
    ASSERT_EQ(host("render --size 8 -q -o '" + path("c.exr") + "'").exitCode, 0);
    EXPECT_THAT(ReadFile(path("c.exr")),
                HasSubstr(std::string("chromaticities\0chromaticities", 29)));
  }
}

// The same pixels are the same bytes: nothing in an image varies between runs.
TEST_F(ImageRecords, TheSameRenderWritesTheSameBytes) {
  for (const std::string name : {"a.png", "b.png", "a.exr", "b.exr"}) {
    if (name.ends_with(".exr") && !vh::img::OpenExrAvailable()) {
      continue;
    }
    ASSERT_EQ(host("render --size 16 -q --set VAPORA_SCALE=2 -o '" + path(name) + "'").exitCode, 0);
  }
  EXPECT_EQ(ReadFile(path("a.png")), ReadFile(path("b.png")));
  if (vh::img::OpenExrAvailable()) {
    EXPECT_EQ(ReadFile(path("a.exr")), ReadFile(path("b.exr")));
  }
}

// An image without a recorded scene, or no image at all, is an input error.
TEST_F(ImageRecords, AnImageWithoutASceneIsRefusedInOneLine) {
  std::string error;
  ASSERT_EQ(vh::img::WriteImage(path("bare.png"), vh::img::ImageBuffer::Doubles(2, 2, 3), {}), "");
  const CommandResult bare = host("scene --from '" + path("bare.png") + "' -o -");
  EXPECT_EQ(bare.exitCode, 3);
  EXPECT_THAT(bare.err, HasSubstr("the image records no scene"));
  std::ofstream(path("fake.png")) << "not a png";
  const CommandResult fake = host("scene --from '" + path("fake.png") + "' -o -");
  EXPECT_EQ(fake.exitCode, 3);
  EXPECT_THAT(fake.err, HasSubstr("not a PNG file"));
  EXPECT_EQ(
      host("scene --from '" + path("bare.png") + "' '" + path("bare.png") + "' -o -").exitCode, 2);
}

}  // namespace
