// What an image says beside its pixels: texts that record what made it (PNG
// iTXt chunks, OpenEXR string attributes, both under the record's key) and
// the colour space of its values, which every image states.
//
// The values are the shader's output as it returns it, with no transfer
// function applied: linear, with the Rec. 709 (sRGB) primaries and D65 white
// of the host's render space. PNG says so with gAMA 1.0 and cHRM, OpenEXR
// (linear by definition) with its chromaticities attribute.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vh::img {

struct ImageRecord {
  std::string key;   // 1 to 79 printable ASCII characters, no leading or trailing space
  std::string text;  // UTF-8
};

// The keys the command writes.
inline constexpr const char* kSoftwareKey = "Software";
inline constexpr const char* kSceneKey = "vaporaScene";
inline constexpr const char* kOverridesKey = "vaporaOverrides";

// The records of a PNG (tEXt and uncompressed iTXt chunks) or an OpenEXR file
// (string attributes), in file order; nothing on failure, with error
// "cannot read '<path>': <reason>".
std::optional<std::vector<ImageRecord>> ReadImageRecords(const std::filesystem::path& path,
                                                         std::string& error);

namespace detail {

// A PNG chunk's type and data, to be framed by the encoder.
struct PngChunkData {
  char type[5];  // with its closing zero
  std::vector<std::uint8_t> data;
};

// cHRM, gAMA, then one iTXt chunk (uncompressed, so that any tool shows it)
// per record: what goes between IHDR and the image data.
std::vector<PngChunkData> PngMetadataChunks(const std::vector<ImageRecord>& records);

// The records of a PNG's text chunks; reason set on failure.
std::optional<std::vector<ImageRecord>> ReadPngRecords(const std::filesystem::path& path,
                                                       std::string& reason);

}  // namespace detail

}  // namespace vh::img
