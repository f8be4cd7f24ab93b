// The command's own ZIP and ZIPS writer against OpenEXR's: the same header
// byte for byte, and the same samples bit for bit when OpenEXR reads both
// files back, whether the blocks deflate well, not at all (kept as they
// are) or are cut short at the image's end.
#if VAPORA_TEST_OPENEXR

#include <ImfChannelList.h>
#include <ImfCompression.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "imageio/exr_header.h"
#include "imageio/image_io.h"
#include "support/test_folder.h"

namespace vh::img {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where a scan-line file's header ends (the offset table begins): after the
// magic number and version, attributes of name, type, size and value up to
// an empty name.
std::size_t HeaderBytes(const std::string& file) {
  std::size_t at = 8;
  while (at < file.size() && file[at] != '\0') {
    at = file.find('\0', at) + 1;  // name
    at = file.find('\0', at) + 1;  // type
    std::uint32_t size = 0;
    std::memcpy(&size, file.data() + at, 4);
    at += 4 + size;
  }
  return at + 1;
}

const char* const kChannels[] = {"R", "G", "B", "A"};

// The samples' bytes as they are held: floats or halves.
const char* Samples(const ImageBuffer& image) {
  return std::visit([](const auto& v) { return reinterpret_cast<const char*>(v.data()); },
                    image.samples);
}

std::size_t SampleBytes(const ImageBuffer& image) {
  return image.type() == SampleType::Half ? 2 : 4;
}

// OpenEXR's own file of the image, with the header the command gives.
void WriteWithOpenExr(const fs::path& path, const ImageBuffer& image, Imf::Compression compression,
                      const std::vector<ImageRecord>& records) {
  const Imf::PixelType type = image.type() == SampleType::Half ? Imf::HALF : Imf::FLOAT;
  Imf::Header header(image.width, image.height);
  header.compression() = compression;
  Imf::addChromaticities(header, Imf::Chromaticities());
  for (const ImageRecord& record : records) {
    header.insert(record.key, Imf::StringAttribute(record.text));
  }
  Imf::FrameBuffer frame;
  const std::size_t xStride = SampleBytes(image) * static_cast<std::size_t>(image.channels);
  for (int c = 0; c < image.channels; ++c) {
    header.channels().insert(kChannels[c], Imf::Channel(type));
    char* base =
        const_cast<char*>(Samples(image)) + static_cast<std::size_t>(c) * SampleBytes(image);
    frame.insert(kChannels[c], Imf::Slice(type, base, xStride, xStride * image.width));
  }
  Imf::OutputFile file(path.c_str(), header, 1);
  file.setFrameBuffer(frame);
  file.writePixels(image.height);
}

// The file's samples in their own type, as OpenEXR reads them.
std::string ReadWithOpenExr(const fs::path& path, const ImageBuffer& like) {
  Imf::InputFile file(path.c_str());
  const Imf::PixelType type = like.type() == SampleType::Half ? Imf::HALF : Imf::FLOAT;
  const std::size_t xStride = SampleBytes(like) * static_cast<std::size_t>(like.channels);
  std::string samples(xStride * like.width * like.height, '\x55');
  Imf::FrameBuffer frame;
  for (int c = 0; c < like.channels; ++c) {
    frame.insert(kChannels[c], Imf::Slice(type, samples.data() + c * SampleBytes(like), xStride,
                                          xStride * like.width));
  }
  file.setFrameBuffer(frame);
  file.readPixels(0, like.height - 1);
  return samples;
}

enum class Fill { Smooth, Noise };

ImageBuffer Image(SampleType type, int width, int height, int channels, Fill fill) {
  ImageBuffer image = ImageBuffer::Unset(type, width, height, channels);
  std::uint32_t state = 2463534242u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double noise = static_cast<double>(state) / 4294967296.0 * 1e4 - 5e3;
        image.set(x, y, c, fill == Fill::Noise ? noise : 0.25 * x - 0.125 * y + c);
      }
    }
  }
  return image;
}

class ExrZipWriter : public vapora_test::TestFolder {};

TEST_F(ExrZipWriter, FilesHaveOpenExrsHeaderAndReadBackAsItsOwn) {
  const std::vector<ImageRecord> records = {
      {kSoftwareKey, "vapora-host test"},
      {kSceneKey, "{\"scene\": 1}\n\ttab, \xc3\xa9"},
      {"a record key longer than thirty-one characters", "sets the long names flag"},
  };
  const struct {
    int width, height, channels;
    Fill fill;
  } images[] = {
      {1, 1, 3, Fill::Smooth},    {17, 3, 4, Fill::Smooth}, {40, 33, 3, Fill::Smooth},
      {40, 33, 4, Fill::Noise},   {5, 16, 4, Fill::Smooth}, {300, 49, 3, Fill::Noise},
      {301, 47, 4, Fill::Smooth},
  };
  for (const bool singleLines : {false, true}) {
    for (const SampleType type : {SampleType::Float, SampleType::Half}) {
      for (const auto& i : images) {
        for (const bool withRecords : {false, true}) {
          SCOPED_TRACE(testing::Message() << (singleLines ? "zips " : "zip ")
                                          << (type == SampleType::Half ? "half " : "float ")
                                          << i.width << "x" << i.height << "x" << i.channels
                                          << (i.fill == Fill::Noise ? " noise" : " smooth")
                                          << (withRecords ? " records" : ""));
          const ImageBuffer image = Image(type, i.width, i.height, i.channels, i.fill);
          WriteOptions options;
          options.exrCompression = singleLines ? ExrCompression::Zips : ExrCompression::Zip;
          options.exrHalf = type == SampleType::Half;
          options.threads = 3;
          if (withRecords) {
            options.records = records;
          }
          const fs::path ours = dir_ / "ours.exr";
          const fs::path theirs = dir_ / "theirs.exr";
          ASSERT_EQ(WriteImage(ours, image, options), "");
          WriteWithOpenExr(theirs, image,
                           singleLines ? Imf::ZIPS_COMPRESSION : Imf::ZIP_COMPRESSION,
                           options.records);
          const std::string ourBytes = ReadBytes(ours);
          const std::string theirBytes = ReadBytes(theirs);
          const std::size_t header = HeaderBytes(theirBytes);
          ASSERT_EQ(HeaderBytes(ourBytes), header);
          EXPECT_TRUE(ourBytes.compare(0, header, theirBytes, 0, header) == 0)
              << "the headers differ";
          const std::string samples = ReadWithOpenExr(ours, image);
          EXPECT_TRUE(samples == ReadWithOpenExr(theirs, image)) << "the samples differ";
          EXPECT_TRUE(samples == std::string(Samples(image), samples.size()))
              << "the samples changed";
          if (i.fill == Fill::Noise && type == SampleType::Float) {
            // Nothing deflates here: every block is kept as it is.
            const int lines = singleLines ? 1 : 16;
            const std::size_t blocks = static_cast<std::size_t>((i.height + lines - 1) / lines);
            EXPECT_EQ(ourBytes.size(), header + 16 * blocks + samples.size());
          }
        }
      }
    }
  }
}

// The blocks depend on the image alone.
TEST_F(ExrZipWriter, EveryThreadCountWritesTheSameBytes) {
  const ImageBuffer image = Image(SampleType::Float, 203, 161, 4, Fill::Smooth);
  std::string first;
  for (const int threads : {1, 2, 5, 16}) {
    SCOPED_TRACE(threads);
    WriteOptions options;
    options.exrCompression = ExrCompression::Zip;
    options.threads = threads;
    ASSERT_EQ(WriteImage(dir_ / "a.exr", image, options), "");
    const std::string bytes = ReadBytes(dir_ / "a.exr");
    if (first.empty()) {
      first = bytes;
    }
    EXPECT_TRUE(bytes == first);
  }
}

// A record may not take the name of an attribute the header has of another
// type: OpenEXR refuses such a header too.
TEST(ExrHeader, ARecordUnderAHeaderAttributesNameIsRefused) {
  const std::vector<ImageRecord> records = {{"compression", "none"}};
  std::string reason;
  detail::ExrHeaderFacts facts;
  facts.width = 2;
  facts.height = 2;
  facts.records = &records;
  EXPECT_TRUE(detail::ExrScanLineHeader(facts, reason).empty());
  EXPECT_EQ(reason, "the record 'compression' has the name of an OpenEXR header attribute");
}

}  // namespace
}  // namespace vh::img

#endif
