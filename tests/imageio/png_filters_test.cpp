// Each PNG filter on samples drawn from a small alphabet, where the
// predictors tie as often as they can: libpng and a strict reader of its
// own (tests/command/fixtures/png_strict_check.py, which undoes the filters
// as the PNG standard writes them) must both give back every sample. And
// strips deflated apart compress as well as one stream does.
#include <gtest/gtest.h>
#include <zlib.h>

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

std::string Encoded(const ImageBuffer& image, const PngEncoding& encoding) {
  std::string bytes;
  EXPECT_EQ(detail::EncodePng(image, encoding,
                              [&bytes](const std::uint8_t* data, std::size_t size) {
                                bytes.append(reinterpret_cast<const char*>(data), size);
                                return std::string();
                              }),
            "");
  return bytes;
}

// The data of every IDAT chunk, in order: the image's zlib stream.
std::string IdatStream(const std::string& png, int& chunks) {
  std::string stream;
  chunks = 0;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::size_t length = 0;
    for (int k = 0; k < 4; ++k) {
      length = (length << 8) | static_cast<unsigned char>(png[at + k]);
    }
    if (png.compare(at + 4, 4, "IDAT") == 0) {
      stream += png.substr(at + 8, length);
      ++chunks;
    }
    at += 12 + length;
  }
  return stream;
}

// What zlib itself makes of the bytes as one stream.
std::string OneStream(const std::vector<std::uint8_t>& bytes, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  std::string stream(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = const_cast<std::uint8_t*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(stream.data());
  z.avail_out = static_cast<uInt>(stream.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  stream.resize(z.total_out);
  deflateEnd(&z);
  return stream;
}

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

// Each strip starts from the 32 KiB of rows before it, as it would in one
// stream: bytes that repeat at a distance of nearly 32 KiB, which is no
// whole number of rows, compress across the strips' seams as well.
TEST_F(PngFilters, StripsCompressAsWellAsOneStream) {
  const int width = 1366;  // 4099 filtered bytes a row
  const int height = 300;  // three strips
  const std::size_t period = 30011;
  std::vector<std::uint8_t> table(period);
  std::uint32_t noise = 2463534242u;
  for (std::uint8_t& byte : table) {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    byte = static_cast<std::uint8_t>(noise);
  }
  ImageBuffer image = ImageBuffer::Unset(SampleType::UInt8, width, height, 3);
  std::vector<std::uint8_t> filtered;  // the rows as one stream would deflate them
  for (int y = 0; y < height; ++y) {
    filtered.push_back(0);
    for (int x = 0; x < width * 3; ++x) {
      const std::uint8_t value = table[(static_cast<std::size_t>(y) * width * 3 + x) % period];
      image.set(x / 3, y, x % 3, value / 255.0);
      filtered.push_back(value);
    }
  }
  const std::size_t oneStream = OneStream(filtered, 6, Z_DEFAULT_STRATEGY).size();
  PngEncoding encoding;
  encoding.threads = 3;
  int chunks = 0;
  const std::size_t idat = IdatStream(Encoded(image, encoding), chunks).size();
  ASSERT_GE(chunks, 4);  // three strips and the checksum
  // A seam costs the few bytes that end a strip on a byte boundary.
  EXPECT_LE(idat, oneStream + 16 * static_cast<std::size_t>(chunks)) << oneStream;
}

// An image of one strip is, byte for byte, the stream zlib makes of its
// filtered rows at the level asked for: the strategy that suits the filter
// (filtered data for Sub), and a header that says the level.
TEST_F(PngFilters, OneStripIsTheStreamZlibMakes) {
  for (const int bits : {8, 16}) {
    for (const int level : {0, 1, 4, 6, 9}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, level " + std::to_string(level));
      ImageBuffer image =
          ImageBuffer::Unset(bits == 16 ? SampleType::UInt16 : SampleType::UInt8, 40, 30, 3);
      const std::size_t bytesPerPixel = static_cast<std::size_t>(3 * bits / 8);
      std::vector<std::uint8_t> filtered;
      for (int y = 0; y < image.height; ++y) {
        std::vector<std::uint8_t> raw;
        for (int x = 0; x < image.width; ++x) {
          for (int c = 0; c < 3; ++c) {
            const std::uint32_t value =
                static_cast<std::uint32_t>((x * (c + 1) + y * y) % 23) * (bits == 16 ? 2801u : 11u);
            image.set(x, y, c, value / (bits == 16 ? 65535.0 : 255.0));
            if (bits == 16) {
              raw.push_back(static_cast<std::uint8_t>(value >> 8));
            }
            raw.push_back(static_cast<std::uint8_t>(value));
          }
        }
        filtered.push_back(bits == 16 ? 1 : 0);  // Sub at 16 bits, none at 8
        for (std::size_t i = 0; i < raw.size(); ++i) {
          const int left = bits == 16 && i >= bytesPerPixel ? raw[i - bytesPerPixel] : 0;
          filtered.push_back(static_cast<std::uint8_t>(raw[i] - left));
        }
      }
      PngEncoding encoding;
      encoding.bitsPerChannel = bits;
      encoding.filter = detail::DefaultPngFilter(bits);
      encoding.level = level;
      int chunks = 0;
      EXPECT_TRUE(IdatStream(Encoded(image, encoding), chunks) ==
                  OneStream(filtered, level, bits == 16 ? Z_FILTERED : Z_DEFAULT_STRATEGY));
    }
  }
}

}  // namespace
}  // namespace vh::img
