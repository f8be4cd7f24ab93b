// The parallel PNG encoder: every filter at both depths decodes (through
// libpng) to exactly the samples it was given, across several strips; the
// bytes do not depend on the thread count; a failing write stops it with the
// writer's reason.
#include "imageio/png_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imageio/image_io.h"
#include "support/test_folder.h"

namespace vh::img {
namespace {

namespace fs = std::filesystem;
using detail::EncodePng;
using detail::PngEncoding;
using detail::PngFilter;

// Wide enough that each depth needs several strips, with a pattern of smooth
// ramps, steps and noise that every filter treats differently.
ImageBuffer Pattern(int bits, int channels) {
  const int width = 700;
  // With three channels this makes 700 x 3 x 2 x 200 = 840,000 bytes of samples at 16 bits and
  // 567,000 at 8.
  const int height = bits == 16 ? 200 : 270;
  ImageBuffer image = ImageBuffer::Unset(bits == 16 ? SampleType::UInt16 : SampleType::UInt8, width,
                                         height, channels);
  // The xorshift steps below would stay at zero for ever from a zero seed. A fixed seed makes
  // every call with the same arguments return the same image.
  std::uint32_t noise = 2463534242u;
  const std::uint32_t maximum = bits == 16 ? 65535u : 255u;
  std::visit(
      [&](auto& samples) {
        using T = typename std::decay_t<decltype(samples)>::value_type;
        if constexpr (std::is_integral_v<T>) {
          for (std::size_t k = 0; k < samples.size(); ++k) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Samples are interleaved, so dividing by the channel count gives the pixel and the
            // remainder by the width its column: with three channels, k = 2103 is pixel 701,
            // column 1 of the second row.
            const std::size_t x = k / static_cast<std::size_t>(channels) % width;
            const std::uint32_t value = x < 300   ? static_cast<std::uint32_t>(x * 97 + k % 7)
                                        : x < 500 ? (x / 50) * 4099u
                                                  : noise;
            // Wraps the value into the sample range. In column 320 the step is 6 x 4099 = 24594,
            // kept whole at 16 bits and reduced to 18 at 8 bits.
            samples[k] = static_cast<T>(value % (maximum + 1));
          }
        }
      },
      image.samples);
  return image;
}

std::vector<std::uint8_t> Encode(const ImageBuffer& image, const PngEncoding& encoding) {
  std::vector<std::uint8_t> bytes;
  const std::string failure =
      EncodePng(image, encoding, [&bytes](const std::uint8_t* data, std::size_t size) {
        // The bytes are copied during the call, and the empty string returned tells the encoder to
        // go on. The vector has no lock, so this relies on the writer being called by one thread
        // at a time.
        bytes.insert(bytes.end(), data, data + size);
        return std::string();
      });
  EXPECT_EQ(failure, "");
  return bytes;
}

class PngEncoderTest : public vapora_test::TestFolder {
 protected:
  ImageBuffer decode(const std::vector<std::uint8_t>& bytes) const {
    const fs::path file = dir_ / "encoded.png";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before ReadImage opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string error;
    std::optional<ImageBuffer> image = ReadImage(file, error);
    EXPECT_TRUE(image) << error;
    return image ? *image : ImageBuffer{};
  }
};

TEST_F(PngEncoderTest, EveryFilterDecodesToTheSamplesOnAnyThreadCount) {
  for (const int bits : {8, 16}) {
    for (const int channels : {3, 4}) {
      const ImageBuffer image = Pattern(bits, channels);
      for (const PngFilter filter :
           {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels, filter "
                                        << static_cast<int>(filter));
        PngEncoding encoding;
        encoding.bitsPerChannel = bits;
        encoding.filter = filter;
        // Encoded with the default thread count, then with five threads. Once the two outputs
        // match byte for byte, decoding one of them covers both.
        const std::vector<std::uint8_t> alone = Encode(image, encoding);
        encoding.threads = 5;
        ASSERT_EQ(Encode(image, encoding), alone);

        const ImageBuffer back = decode(alone);
        ASSERT_EQ(back.width, image.width);
        ASSERT_EQ(back.height, image.height);
        ASSERT_EQ(back.channels, channels);
        // libpng reads k / maximum; the integers must be the same.
        const ImageBuffer integers = Converted(back, image.type());
        // The samples are a variant, so equality asks for the same sample type as well as the same
        // values.
        ASSERT_TRUE(integers.samples == image.samples);
      }
    }
  }
}

TEST_F(PngEncoderTest, EveryLevelDecodesToTheSamples) {
  const ImageBuffer image = Pattern(16, 3);
  std::size_t stored = 0;
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    PngEncoding encoding;
    encoding.bitsPerChannel = 16;
    encoding.filter = PngFilter::Sub;
    encoding.level = level;
    encoding.threads = 3;
    const std::vector<std::uint8_t> bytes = Encode(image, encoding);
    ASSERT_TRUE(Converted(decode(bytes), image.type()).samples == image.samples);
    // Level 0 stores the data uncompressed and must come first, since its size is the bound for
    // the others. Levels are not compared with each other, because a higher one need not give a
    // smaller file.
    if (level == 0) {
      stored = bytes.size();
    } else {
      EXPECT_LT(bytes.size(), stored);
    }
  }
}

TEST_F(PngEncoderTest, AFailingWriteStopsWithItsReason) {
  const ImageBuffer image = Pattern(8, 3);
  // The limits fail at different stages: 0 refuses the first write, 40 leaves little beyond the 33
  // bytes of PNG signature and header chunk, and 30000 ends within the image data. The noise
  // columns alone hold 200 x 3 x 270 = 162,000 bytes that hardly compress, so the output always
  // exceeds the largest limit.
  for (const std::size_t allowed : {std::size_t{0}, std::size_t{40}, std::size_t{30000}}) {
    SCOPED_TRACE(allowed);
    PngEncoding encoding;
    encoding.threads = 4;
    std::size_t written = 0;
    bool failed = false;
    bool writtenAfterFailure = false;
    const std::string failure =
        EncodePng(image, encoding, [&](const std::uint8_t*, std::size_t size) {
          // Looks at failed before this call can set it, so only a call made after a refusal
          // counts. With four threads, strips may still be in work when the writer fails, and none
          // of them may reach it.
          writtenAfterFailure = writtenAfterFailure || failed;
          if (written + size > allowed) {
            failed = true;
            return std::string("No space left on device");
          }
          written += size;
          return std::string();
        });
    EXPECT_EQ(failure, "No space left on device");
    EXPECT_FALSE(writtenAfterFailure);
  }
}

// Strips that cost many times what their neighbours do (noise beside flat
// colour), deflated a piece at a time by threads that take them in turns:
// the same bytes as one thread's, whatever the count.
TEST_F(PngEncoderTest, StripsOfUnevenCostGiveTheSameBytesOnAnyThreadCount) {
  const struct {
    int bits;
    PngFilter filter;
  } cases[] = {{8, PngFilter::None}, {16, PngFilter::Sub}, {8, PngFilter::Paeth}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, filter " << static_cast<int>(c.filter));
    const int width = 600;
    const int height = c.bits == 16 ? 700 : 1400;  // about 12 strips
    ImageBuffer image =
        ImageBuffer::Unset(c.bits == 16 ? SampleType::UInt16 : SampleType::UInt8, width, height, 3);
    std::uint32_t noise = 88172645u;
    for (int y = 0; y < height; ++y) {
      const bool flat = (y / 150) % 3 != 0;
      for (int x = 0; x < width; ++x) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        for (int k = 0; k < 3; ++k) {
          image.set(x, y, k, flat ? 0.25 * k : static_cast<double>(noise % 1000) / 999.0);
        }
      }
    }
    PngEncoding encoding;
    encoding.bitsPerChannel = c.bits;
    encoding.filter = c.filter;
    const std::vector<std::uint8_t> alone = Encode(image, encoding);
    for (const int threads : {2, 3, 6, 13, 40}) {
      SCOPED_TRACE(threads);
      encoding.threads = threads;
      ASSERT_EQ(Encode(image, encoding), alone);
    }
    ASSERT_TRUE(Converted(decode(alone), image.type()).samples == image.samples);
  }
}

// Each strip's IDAT chunk holds what deflate makes of the strip's filtered
// rows with the 32 KiB before them as its dictionary: as if the strip stood
// in the middle of one stream. A dictionary of other bytes decodes as long
// as no match reaches into it, so only this comparison sees it.
TEST_F(PngEncoderTest, EachStripIsTheDeflateOfItsRowsAfterTheRowsBeforeIt) {
  for (const PngFilter filter : {PngFilter::Sub, PngFilter::Paeth}) {
    SCOPED_TRACE(static_cast<int>(filter));
    PngEncoding encoding;
    encoding.bitsPerChannel = 16;
    encoding.filter = filter;
    encoding.threads = 3;
    const std::vector<std::uint8_t> png = Encode(Pattern(16, 4), encoding);

    std::vector<std::vector<std::uint8_t>> idat;  // each chunk's data
    for (std::size_t at = 8; at + 12 <= png.size();) {
      const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                 (std::size_t{png[at + 2]} << 8) | png[at + 3];
      if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
        idat.emplace_back(png.begin() + at + 8, png.begin() + at + 8 + length);
      }
      at += 12 + length;
    }
    ASSERT_GE(idat.size(), 4u);  // three strips or more, then the checksum's chunk
    idat.front().erase(idat.front().begin(), idat.front().begin() + 2);  // the zlib header
    ASSERT_EQ(idat.back().size(), 4u);
    idat.pop_back();

    // The filtered rows, and where each strip's end falls among them.
    z_stream in{};
    ASSERT_EQ(inflateInit2(&in, -15), Z_OK);
    std::vector<std::uint8_t> rows(4u << 20);
    std::vector<std::size_t> ends;
    for (std::vector<std::uint8_t>& chunk : idat) {
      in.next_in = chunk.data();
      in.avail_in = static_cast<uInt>(chunk.size());
      in.next_out = rows.data() + in.total_out;
      in.avail_out = static_cast<uInt>(rows.size() - in.total_out);
      const int status = inflate(&in, Z_SYNC_FLUSH);
      ASSERT_TRUE(status == Z_OK || status == Z_STREAM_END);
      ASSERT_EQ(in.avail_in, 0u);
      ends.push_back(in.total_out);
    }
    inflateEnd(&in);

    std::size_t start = 0;
    for (std::size_t k = 0; k < idat.size(); ++k) {
      SCOPED_TRACE(k);
      z_stream out{};
      ASSERT_EQ(deflateInit2(&out, encoding.level, Z_DEFLATED, -15, 8, Z_FILTERED), Z_OK);
      const std::size_t window = std::min<std::size_t>(start, 32768);
      if (window > 0) {
        ASSERT_EQ(
            deflateSetDictionary(&out, rows.data() + start - window, static_cast<uInt>(window)),
            Z_OK);
      }
      std::vector<std::uint8_t> made(deflateBound(&out, ends[k] - start) + 16);
      out.next_in = rows.data() + start;
      out.avail_in = static_cast<uInt>(ends[k] - start);
      out.next_out = made.data();
      out.avail_out = static_cast<uInt>(made.size());
      deflate(&out, k + 1 == idat.size() ? Z_FINISH : Z_SYNC_FLUSH);
      made.resize(out.total_out);
      deflateEnd(&out);
      EXPECT_EQ(made, idat[k]);
      start = ends[k];
    }
  }
}

}  // namespace
}  // namespace vh::img
