// Each PNG filter on samples drawn from a small alphabet, where the
// predictors tie as often as they can: libpng and a strict reader of its
// own (tests/command/fixtures/png_strict_check.py, which undoes the filters
// as the PNG standard writes them) must both give back every sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imageio/image_io.h"
#include "imageio/png_encoder.h"
#include "support/host_command.h"
#include "support/test_folder.h"

namespace vh::img {
namespace {

using detail::PngEncoding;
using detail::PngFilter;

class PngFilters : public vapora_test::TestFolder {};

TEST_F(PngFilters, TiesOfEveryPredictorDecodeAsThePngStandardSays) {
  std::string strictArguments;  // the strict reader starts once, for every file
  std::vector<std::string> raws;
  for (const int bits : {8, 16}) {
    for (const int channels : {3, 4}) {
      ImageBuffer image =
          ImageBuffer::Unset(bits == 16 ? SampleType::UInt16 : SampleType::UInt8, 33, 21, channels);
      std::uint32_t noise = 88172645u;
      std::string raw;  // the rows as the file holds them, big-endian
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          for (int c = 0; c < channels; ++c) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Bytes of 0 to 3 (and a high byte of 0 or 255 at 16 bits).
            const std::uint32_t low = noise % 4;
            const std::uint32_t value = bits == 16 ? ((noise >> 8) % 2) * 0xFF00u + low : low;
            image.set(x, y, c, value / (bits == 16 ? 65535.0 : 255.0));
            if (bits == 16) {
              raw += static_cast<char>(value >> 8);
            }
            raw += static_cast<char>(value & 0xFF);
          }
        }
      }
      for (const PngFilter filter :
           {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
        const int type = static_cast<int>(filter);
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) +
                     " channels, filter " + std::to_string(type));
        PngEncoding encoding;
        encoding.bitsPerChannel = bits;
        encoding.filter = filter;
        std::string bytes;
        ASSERT_EQ(detail::EncodePng(image, encoding,
                                    [&bytes](const std::uint8_t* data, std::size_t size) {
                                      bytes.append(reinterpret_cast<const char*>(data), size);
                                      return std::string();
                                    }),
                  "");
        const std::string name = path("a" + std::to_string(raws.size()));
        std::ofstream(name + ".png", std::ios::binary) << bytes;
        std::string error;
        const auto decoded = ReadImage(name + ".png", error);
        ASSERT_TRUE(decoded) << error;
        for (int y = 0; y < image.height; ++y) {
          for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < channels; ++c) {
              ASSERT_EQ(decoded->get(x, y, c), image.get(x, y, c)) << x << "," << y << "," << c;
            }
          }
        }
        strictArguments += " '" + name + ".png' " + std::to_string(type) + " 6 '" + name + ".raw'";
        raws.push_back(raw);
      }
    }
  }
  const vapora_test::CommandResult strict = vapora_test::RunShell(
      "python3 '" VAPORA_TEST_SOURCE_DIR "/tests/command/fixtures/png_strict_check.py'" +
      strictArguments);
  ASSERT_EQ(strict.exitCode, 0) << strict.out;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    EXPECT_TRUE(vapora_test::ReadFile(path("a" + std::to_string(i) + ".raw")) == raws[i]) << i;
  }
}

}  // namespace
}  // namespace vh::img
