// PNG's colour chunks and text chunks, written and read without a PNG library
// so that every build records and reads the same.
#include <cerrno>
#include <cstring>
#include <fstream>

#include "imageio/image_records.h"

namespace vh::img::detail {

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

std::uint32_t BigEndian(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void Append(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Rec. 709 primaries and D65 white, times 100000 as cHRM stores them.
constexpr std::uint32_t kChromaticities[] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};

// A chunk holds at most 2^31 - 1 bytes; scenes are far smaller.
constexpr std::uint32_t kLargestChunk = 0x7fffffffu;

}  // namespace

std::vector<PngChunkData> PngMetadataChunks(const std::vector<ImageRecord>& records) {
  std::vector<PngChunkData> chunks;
  PngChunkData chrm{"cHRM", {}};
  for (const std::uint32_t value : kChromaticities) {
    PutBigEndian(chrm.data, value);
  }
  chunks.push_back(std::move(chrm));
  PngChunkData gama{"gAMA", {}};
  PutBigEndian(gama.data, 100000);  // gamma 1.0: the values are linear
  chunks.push_back(std::move(gama));
  for (const ImageRecord& record : records) {
    PngChunkData itxt{"iTXt", {}};
    Append(itxt.data, record.key);
    // No compression, no language tag, no translated keyword.
    itxt.data.insert(itxt.data.end(), {0, 0, 0, 0, 0});
    Append(itxt.data, record.text);
    chunks.push_back(std::move(itxt));
  }
  return chunks;
}

std::optional<std::vector<ImageRecord>> ReadPngRecords(const std::filesystem::path& path,
                                                       std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  unsigned char signature[8] = {};
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!in.read(reinterpret_cast<char*>(signature), 8) ||
      std::memcmp(signature, kSignature, 8) != 0) {
    reason = "not a PNG file";
    return std::nullopt;
  }
  std::vector<ImageRecord> records;
  for (;;) {
    unsigned char head[8] = {};
    if (!in.read(reinterpret_cast<char*>(head), 8)) {
      reason = "the file ends before its IEND chunk";
      return std::nullopt;
    }
    const std::uint32_t size = BigEndian(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (size > kLargestChunk) {
      reason = "a chunk longer than PNG allows";
      return std::nullopt;
    }
    if (type == "IEND") {
      return records;
    }
    if (type != "tEXt" && type != "iTXt") {
      in.seekg(std::streamoff{size} + 4, std::ios::cur);  // the data and its CRC
      continue;
    }
    std::string data(size, '\0');
    if (!in.read(data.data(), size) || !in.seekg(4, std::ios::cur)) {
      reason = "the file ends inside a " + type + " chunk";
      return std::nullopt;
    }
    const std::size_t keyEnd = data.find('\0');
    if (keyEnd == std::string::npos) {
      continue;  // no keyword: nothing anyone could name
    }
    ImageRecord record{data.substr(0, keyEnd), {}};
    if (type == "tEXt") {
      record.text = data.substr(keyEnd + 1);
    } else {
      // Compression flag and method, then the language tag and the
      // translated keyword, each ended by a zero byte.
      const std::size_t language = keyEnd + 3;
      if (language > data.size() || data[keyEnd + 1] != 0) {
        continue;  // compressed or malformed: not one of ours
      }
      const std::size_t translated = data.find('\0', language);
      const std::size_t text =
          translated == std::string::npos ? std::string::npos : data.find('\0', translated + 1);
      if (text == std::string::npos) {
        continue;
      }
      record.text = data.substr(text + 1);
    }
    records.push_back(std::move(record));
  }
}

}  // namespace vh::img::detail
