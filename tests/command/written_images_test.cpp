// Every image the built command writes, read as a whole by readers that
// share nothing with the writers: pngcheck and a strict PNG reader of
// Python's zlib (fixtures/png_strict_check.py) for PNG, OpenEXR's exrinfo in
// strict mode and a reader of the uncompressed layout for OpenEXR. Their
// pixels must be the ones libpng and OpenEXR decode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "imageio/half_float.h"
#include "imageio/image_io.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;
using vapora_test::CommandResult;

const std::string kFixtures = VAPORA_TEST_SOURCE_DIR "/tests/command/fixtures/";

class WrittenImages : public vapora_test::HostCommandTest {
 protected:
  // The samples libpng decodes, as the big-endian bytes of the file's rows.
  std::string decodedRows(const std::string& name, int bits) const {
    std::string error;
    const auto image = vh::img::ReadImage(dir_ / name, error);
    EXPECT_TRUE(image) << error;
    std::string rows;
    if (!image) {
      return rows;
    }
    const double maximum = bits == 16 ? 65535.0 : 255.0;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        for (int c = 0; c < image->channels; ++c) {
          const auto q = static_cast<std::uint32_t>(std::lround(image->get(x, y, c) * maximum));
          if (bits == 16) {
            rows += static_cast<char>(q >> 8);
          }
          rows += static_cast<char>(q & 0xFF);
        }
      }
    }
    return rows;
  }

  // The samples OpenEXR decodes, laid out as the file's lines are: each
  // line channel by channel in alphabetical order, little-endian.
  std::string decodedLines(const std::string& name, bool half) const {
    std::string error;
    const auto image = vh::img::ReadImage(dir_ / name, error);
    EXPECT_TRUE(image) << error;
    std::string lines;
    if (!image) {
      return lines;
    }
    const int alphabetical[2][4] = {{2, 1, 0}, {3, 2, 1, 0}};  // (A,) B, G, R
    for (int y = 0; y < image->height; ++y) {
      for (int k = 0; k < image->channels; ++k) {
        const int c = alphabetical[image->channels == 4 ? 1 : 0][k];
        for (int x = 0; x < image->width; ++x) {
          const auto value = static_cast<float>(image->get(x, y, c));
          char bytes[4];
          if (half) {
            const std::uint16_t bits = vh::img::detail::HalfFromFloat(value);
            std::memcpy(bytes, &bits, 2);
            lines.append(bytes, 2);
          } else {
            std::memcpy(bytes, &value, 4);
            lines.append(bytes, 4);
          }
        }
      }
    }
    return lines;
  }
};

// Sizes of one strip and of several (a strip is about 512 KiB of rows, 341
// of these RGB rows at either depth),
// every bit depth, the levels whose zlib headers differ, one thread and many.
TEST_F(WrittenImages, EveryPngIsWholeToAStrictReader) {
  const struct {
    std::string options;
    int bits;
    int level;
  } cases[] = {
      {"--size 512x700 --threads 3", 8, 6},   {"--size 256x700 --threads 4 --bits 16", 16, 6},
      {"--size 1 --threads 1", 8, 6},         {"--size 3x2 --bits 16 --threads 1", 16, 6},
      {"--size 512x700 --png-level 0", 8, 0}, {"--size 40x30 --png-level 1 --bits 16", 16, 1},
      {"--size 40x30 --png-level 2", 8, 2},   {"--size 40x30 --png-level 5", 8, 5},
      {"--size 40x30 --png-level 7", 8, 7},   {"--size 40x30 --png-level 9 --bits 16", 16, 9},
  };
  // Checked all at once: each reader starts once.
  std::string files;
  std::string strictArguments;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string name = "a" + std::to_string(i);
    const CommandResult r = host("render -q " + c.options + " -o " + quoted(name + ".png"));
    ASSERT_EQ(r.exitCode, 0) << c.options << ": " << r.err;
    files += " " + quoted(name + ".png");
    // No filter at 8 bits, Sub at 16.
    strictArguments += " " + quoted(name + ".png") + (c.bits == 16 ? " 1 " : " 0 ") +
                       std::to_string(c.level) + " " + quoted(name + ".raw");
  }
  const CommandResult check = shell("pngcheck -q" + files);
  EXPECT_EQ(check.exitCode, 0) << "pngcheck (from scripts/setup): " << check.out;
  const CommandResult strict =
      shell("python3 '" + kFixtures + "png_strict_check.py'" + strictArguments);
  ASSERT_EQ(strict.exitCode, 0) << strict.out << strict.err;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "a" + std::to_string(i);
    EXPECT_TRUE(read(name + ".raw") == decodedRows(name + ".png", cases[i].bits))
        << cases[i].options;
  }
}

// Every compression, both sample types, blocks of lines cut short at the
// end, and the file made in memory for standard output.
TEST_F(WrittenImages, EveryOpenExrIsWholeToAStrictReader) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  const struct {
    std::string options;
    std::string compression;
    bool half;
    bool toStandardOutput;
  } cases[] = {
      {"--size 37x41", "none", false, false},      {"--size 37x41", "zip", false, false},
      {"--size 37x41", "zips", false, false},      {"--size 37x41", "piz", false, false},
      {"--size 37x41", "dwaa", false, false},      {"--size 37x41 --half", "zip", true, false},
      {"--size 1 --half", "none", true, false},    {"--size 37x41", "zip", false, true},
      {"--size 64x70 --half", "none", true, true},
  };
  std::string files;
  std::string strictArguments;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string name = quoted("a" + std::to_string(i) + ".exr");
    const std::string render = "render -q " + c.options + " --exr-compression " + c.compression;
    const CommandResult r = c.toStandardOutput ? host(render + " --format exr -o - > " + name)
                                               : host(render + " -o " + name);
    ASSERT_EQ(r.exitCode, 0) << render << ": " << r.err;
    files += " " + name;
    strictArguments += " " + name + " " + c.compression + (c.half ? " half " : " float ") +
                       quoted("a" + std::to_string(i) + ".raw");
  }
  const CommandResult check = shell("exrinfo --strict" + files + " >/dev/null");
  EXPECT_EQ(check.exitCode, 0) << "exrinfo (from scripts/setup)";
  const CommandResult strict =
      shell("python3 '" + kFixtures + "exr_strict_check.py'" + strictArguments);
  ASSERT_EQ(strict.exitCode, 0) << strict.out << strict.err;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    if (c.compression == "none" || c.compression.rfind("zip", 0) == 0) {
      const std::string name = "a" + std::to_string(i);
      EXPECT_TRUE(read(name + ".raw") == decodedLines(name + ".exr", c.half))
          << c.options << " " << c.compression;
    }
  }
}

}  // namespace
