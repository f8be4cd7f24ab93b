// PNG without libpng: rows are filtered with filter 0, deflated by stb and
// framed here; reading goes through stb_image. Samples are quantised and read
// back exactly as the libpng codec does, so both builds write the same pixels.
#include <stb_image.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "imageio/codecs.h"
#include "imageio/portable/stb_deflate.h"

namespace vh::img::detail {

namespace {

// The CRC-32 of PNG chunks, least significant bit first. It inverts nothing itself: the caller
// passes 0xffffffff as the start value and inverts the result, and without both the checksum would
// not match a reader's. An empty IEND chunk gives 0xae426082 this way.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  // Built on the first call and shared by later ones. Entry n is the remainder of byte n after its
  // eight bits are shifted out.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      }
      t[n] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < size; ++i) {
    crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
  }
  return crc;
}

// Most significant byte first, as PNG stores its integers: 1920 (0x780) becomes 00 00 07 80.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data but not the length. An empty chunk still takes 12 bytes.
void AppendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size) {
  PutBigEndian(out, static_cast<std::uint32_t>(size));
  // An index rather than a pointer, since the inserts below may move the vector's storage.
  const std::size_t start = out.size();
  // Four letters only; the literal's closing NUL must not reach the file.
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBigEndian(out, Crc32(out.data() + start, size + 4, 0xffffffffu) ^ 0xffffffffu);
}

// Big-endian samples, each row led by its filter byte.
std::vector<std::uint8_t> FilteredRows(const ImageBuffer& image, int bits) {
  const ImageBuffer q = Converted(image, bits == 16 ? SampleType::UInt16 : SampleType::UInt8);
  const std::size_t rowSamples =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
  std::vector<std::uint8_t> data;
  // One extra byte per row for the filter: a 2 pixel wide RGB row at 16 bits takes 6 * 2 + 1 = 13
  // bytes.
  data.reserve((rowSamples * static_cast<std::size_t>(bits / 8) + 1) *
               static_cast<std::size_t>(image.height));
  const auto append = [&](const auto& samples) {
    for (std::size_t k = 0; k < samples.size(); ++k) {
      if (k % rowSamples == 0) {
        data.push_back(0);
      }
      // Widened so that one body serves both sample types; 0x1234 goes out as 12 34.
      const std::uint32_t value = samples[k];
      if (bits == 16) {
        data.push_back(static_cast<std::uint8_t>(value >> 8));
      }
      data.push_back(static_cast<std::uint8_t>(value & 0xffu));
    }
  };
  if (bits == 16) {
    append(std::get<SampleVector<std::uint16_t>>(q.samples));
  } else {
    append(std::get<SampleVector<std::uint8_t>>(q.samples));
  }
  return data;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Builds the whole file in memory and hands it over in one write, so the early error returns leave
// out untouched. Otherwise the answer is whatever out reports as its failure.
std::string WritePng(platform::OutputFile& out, const ImageBuffer& image,
                     const WriteOptions& options) {
  const int bitsPerChannel = options.pngBitsPerChannel;
  std::vector<std::uint8_t> rows = FilteredRows(image, bitsPerChannel);
  // stb takes the length as an int, so a larger buffer is refused before the cast below could
  // change its size.
  if (rows.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return "image too large for this build's PNG writer";
  }
  int packedSize = 0;
  std::unique_ptr<unsigned char, decltype(&std::free)> packed(
      stbi_zlib_compress(rows.data(), static_cast<int>(rows.size()), &packedSize, 8), &std::free);
  if (packed == nullptr) {
    return "out of memory";
  }

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(image.width));
  PutBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.push_back(static_cast<std::uint8_t>(bitsPerChannel));
  header.push_back(image.channels == 4 ? 6 : 2);  // RGBA or RGB
  header.insert(header.end(), {0, 0, 0});         // deflate, filter set 0, no interlace
  AppendChunk(file, "IHDR", header.data(), header.size());
  // Metadata goes between IHDR, which must come first, and the pixel data.
  for (const PngChunkData& extra : PngMetadataChunks(options.records)) {
    AppendChunk(file, extra.type, extra.data.data(), extra.data.size());
  }
  AppendChunk(file, "IDAT", packed.get(), static_cast<std::size_t>(packedSize));
  AppendChunk(file, "IEND", nullptr, 0);

  out.write(file.data(), file.size());
  return out.failure();
}

// Answers doubles from 0 to 1 in three or four channels, or nothing with the cause in reason.
std::optional<ImageBuffer> ReadPng(const std::string& path, std::string& reason) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  int width = 0;
  int height = 0;
  int stored = 0;
  // Reads only the header and puts the file position back, as the 16-bit query below does, so the
  // load starts at the signature again.
  if (stbi_info_from_file(file.get(), &width, &height, &stored) == 0) {
    reason = "not a PNG file";
    return std::nullopt;
  }
  // Checked before decoding, so an oversized header costs no pixel memory; a side of exactly 65536
  // still passes.
  if (width > 65536 || height > 65536) {
    reason = "image too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return std::nullopt;
  }
  // Grey becomes RGB and grey with alpha RGBA, as libpng's expansion does.
  const int channels = stored == 1 || stored == 3 ? 3 : 4;
  const bool sixteen = stbi_is_16_bit_from_file(file.get()) != 0;
  // The buffer holds 16-bit or 8-bit samples according to sixteen, and the casts in the loop below
  // must follow the same flag. stored receives the file's own channel count, not the number asked
  // for.
  void* pixels =
      sixteen
          ? static_cast<void*>(
                stbi_load_from_file_16(file.get(), &width, &height, &stored, channels))
          : static_cast<void*>(stbi_load_from_file(file.get(), &width, &height, &stored, channels));
  if (pixels == nullptr) {
    const char* failure = stbi_failure_reason();
    reason = failure != nullptr ? failure : "not a PNG file";
    return std::nullopt;
  }
  ImageBuffer image = ImageBuffer::Doubles(width, height, channels);
  auto& samples = std::get<SampleVector<double>>(image.samples);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Divided by the largest stored value, so full scale is exactly 1.0 at either depth; an 8-bit
    // 51 becomes 0.2.
    samples[i] = sixteen ? static_cast<double>(static_cast<const stbi_us*>(pixels)[i]) / 65535.0
                         : static_cast<double>(static_cast<const stbi_uc*>(pixels)[i]) / 255.0;
  }
  stbi_image_free(pixels);
  return image;
}

}  // namespace vh::img::detail
